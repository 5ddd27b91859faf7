// Qt's own texts in Chinese: the buttons and labels of the native dialogs
// (message boxes, the folder picker, the save dialog) speak the board's language.
#pragma once

class QCoreApplication;

namespace quillex::host {

/** Installs Qt's Simplified Chinese translations; false when they are not found (Qt's English stays). */
bool installChineseTranslations(QCoreApplication& app);

}  // namespace quillex::host
