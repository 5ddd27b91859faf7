// The native dialogs' standard buttons read in Chinese once the translations are in.
#include "translations.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

TEST(Translations, StandardButtonsSpeakChinese) {
  ASSERT_TRUE(quillex::host::installChineseTranslations(*QCoreApplication::instance()));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK").toStdString(), "确定");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "取消");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save").toStdString(), "保存");
}
