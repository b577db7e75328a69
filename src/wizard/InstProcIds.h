// Resource identifiers of the progress window (3000-3199).
#pragma once

#define IDD_INSTPROC 3000
#define IDC_PROCESSMESLABEL 3001
#define IDC_PROGRESSBAR 3002
#define IDC_BTNCANCEL 3003
