#include "operations.hpp"

namespace quillex::host {

OperationTable buildOperationTable(const HostServices& services) {
  OperationTable table;
  addDialogOperations(table, services);
  addFolderOperations(table);
  addWindowOperations(table, services);
  addFileOperations(table, services);
  addBoardCopyOperations(table, services);
  addCommandOperations(table, services);
  return table;
}

}  // namespace quillex::host
