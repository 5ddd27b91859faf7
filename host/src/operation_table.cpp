/*
 * Fills the name-to-handler table the bridge dispatches on. Each group adds its own entries, and
 * the conversion and overlay groups join only when their build flags are defined.
 */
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
  addRecordingSpoolOperations(table, services);
#ifdef QUILLEX_HOST_COMMANDS
  addRecordingConversionOperations(table, services);
#endif
#ifdef QUILLEX_OVERLAY_SERVER
  addOverlayOperations(table, services);
#endif
  return table;
}

}  // namespace quillex::host
