// How the framework tells the user something: a message box owned by the
// main window and captioned with the application's name. Exceptions report
// through it.
#pragma once

#include "framework/afx_types.h"

int AfxMessageBox(LPCTSTR lpszText, UINT nType = 0, UINT nIDHelp = 0);
