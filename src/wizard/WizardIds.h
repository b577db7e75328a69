// Resource and control identifiers of the wizard's windows (the range 100-2999 is the
// wizard's; the progress window has its own). Shared by the resource script and the code.
#pragma once

#define IDD_INSTDLG 100
#define IDC_IMGPANEL 101
#define IDC_LABEL12 102
#define IDC_BEVEL 103
#define IDC_BTNPREV 110
#define IDC_BTNNEXT 111
#define IDC_BTNEXIT 112
// pgFirst
#define IDC_LABEL1 120
#define IDC_LABEL2 121
#define IDC_LABEL3 122
// pgLicense
#define IDC_LICENSEMEMO 130
// pgTypeInst
#define IDC_TYPEINSTRADIOGROUP 140
#define IDC_TYPEFULL 141
#define IDC_TYPECUSTOM 142
#define IDC_CHECKBOX1 143
#define IDC_GROUPBOX1 144
#define IDC_MEMO1 145
#define IDC_EDITSELDIR 146
#define IDC_BTNSELDIR 147
// pgSelComp
#define IDC_LABEL5 150
#define IDC_COMPONENTTREE 151
#define IDC_LABEL4 152
#define IDC_LABEL14 153
#define IDC_LABEL13 154
#define IDC_LABEL15 155
#define IDC_GROUPBOX2 156
#define IDC_DESCRMEMO 157
// pgProgGrp
#define IDC_LABEL6 160
#define IDC_EDFOLDER 161
#define IDC_LABEL7 162
#define IDC_FOLDERSLISTBOX 163
// pgAction
#define IDC_UNINSTALLLABEL 170
#define IDC_ACTRADIOGROUP 171
#define IDC_ACTADDDEL 172
#define IDC_ACTUNINSTALL 173
// pgLast
#define IDC_LABEL8 180
#define IDC_LASTMEMO 181

// TSearchForm
#define IDD_SEARCHFORM 200
#define IDC_SF_MEMO1 201
#define IDC_SF_BUTTON1 202
#define IDC_SF_BUTTON2 203
#define IDC_SF_CHECKBOX1 204

// TDirSelectDlg
#define IDD_DIRSELECT 210
#define IDC_DS_DIRLIST 211
#define IDC_DS_DRIVES 212
#define IDC_DS_BUTTON1 213
#define IDC_DS_BUTTON2 214
