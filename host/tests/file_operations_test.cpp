// The write operations' argument checks, through the operation table the
// page calls: a refused call never reaches the file endpoint.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include "bridge_reply.hpp"
#include "operations.hpp"
#include "upload_server.hpp"
#include "write_permissions.hpp"

using namespace quillex::host;

namespace {

struct Answer {
  bool ok = false;
  QJsonValue value;
  QString error;
};

class FileOperationsTest : public testing::Test {
 protected:
  // The permissions take folder as their only fixed folder and set no host folders. Any path
  // inside folder may be written, and every other place is refused. The file and board-copy
  // operations share one table.
  FileOperationsTest() {
    services.uploads = &uploads;
    services.permissions = std::make_shared<WritePermissions>(settings.filePath("permissions.ini"),
                                                              QStringList{folder.path()}, QStringList{});
    addFileOperations(table, services);
    addBoardCopyOperations(table, services);
  }

  // Looks up the operation by name and records the reply's ok, value and error in answer. These
  // argument checks answer before the call returns, so answer is complete once it is returned.
  Answer call(const QString& operation, const QJsonObject& args) {
    Answer answer;
    table.at(operation)(args, BridgeReply([&answer](bool ok, const QJsonValue& value, const QString& error) {
                          answer = {ok, value, error};
                        }));
    return answer;
  }

  QTemporaryDir folder;
  QTemporaryDir settings;
  UploadServer uploads{QStringLiteral("quillex://app.quillex.local")};
  HostServices services;
  OperationTable table;
};

}  // namespace

TEST_F(FileOperationsTest, WriteFileBeginGivesAnAddressForAGoodTarget) {
  // A missing size, zero and 2^53 (9007199254740992) are all accepted. The answer's address points
  // at the loopback endpoint.
  for (const QJsonValue& size : {QJsonValue(QJsonValue::Null), QJsonValue(0), QJsonValue(9007199254740992.0)}) {
    const Answer answer = call("write_file_begin", {{"path", folder.filePath("a.webm")}, {"size", size}});
    EXPECT_TRUE(answer.ok) << answer.error.toStdString();
    EXPECT_TRUE(answer.value["url"].toString().startsWith("http://127.0.0.1:"))
        << answer.value["url"].toString().toStdString();
  }
}

TEST_F(FileOperationsTest, WriteFileBeginRefusesSizesThatAreNotByteCounts) {
  // Each size is refused with the same message. 1e308 is far past any qint64, -1 is negative, and
  // 2.5 is not whole. 9007199254740994 is 2^53 + 2, just above the largest allowed count.
  for (const double size : {1e308, -1.0, 2.5, 9007199254740994.0}) {
    const Answer answer = call("write_file_begin", {{"path", folder.filePath("a.webm")}, {"size", size}});
    EXPECT_FALSE(answer.ok) << size;
    EXPECT_EQ(answer.error, "argument \"size\" must be a whole number of bytes from 0 to 9007199254740992") << size;
  }
}

TEST_F(FileOperationsTest, WriteFileBeginRefusesAPathWithANulCharacter) {
  // The second would lose its NUL to the cleaning of "..".
  for (const QString& path :
       {folder.filePath("a") + QChar(u'\0') + "b.webm", folder.filePath("a") + QChar(u'\0') + "/../b.webm"}) {
    const Answer answer = call("write_file_begin", {{"path", path}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, "the path must not contain the character U+0000");
  }
}

TEST_F(FileOperationsTest, WriteFileBeginRefusesPlacesTheUserDidNotChoose) {
  QTemporaryDir elsewhere;
  // out is a symbolic link inside folder that leads to the other temporary folder.
  QFile::link(elsewhere.path(), folder.filePath("out"));
  // Refused are a file directly in elsewhere and a file reached through the link, because links
  // are resolved before judging. A path that climbs out of folder with .. is refused too.
  for (const QString& path : {elsewhere.filePath("a.webm"), folder.filePath("out/a.webm"),
                              folder.filePath("../" + QFileInfo(elsewhere.path()).fileName() + "/a.webm")}) {
    const Answer answer = call("write_file_begin", {{"path", path}});
    EXPECT_FALSE(answer.ok) << path.toStdString();
    EXPECT_TRUE(answer.error.startsWith("不能保存到 ")) << answer.error.toStdString();
  }
}

// The board-copy write uses the same byte-count rule and message as write_file_begin.
TEST_F(FileOperationsTest, BoardCopyWriteBeginRefusesAnOversizedSize) {
  const Answer answer = call("board_copy_write_begin", {{"size", 1e308}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "argument \"size\" must be a whole number of bytes from 0 to 9007199254740992");
}
