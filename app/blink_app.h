// The application class of the Kelvaro program.
#pragma once

#include "framework/afxwin.h"

class CBlinkApp : public CWinApp {
public:
    BOOL InitInstance() override;
};

extern CBlinkApp theApp;
