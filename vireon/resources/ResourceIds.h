#pragma once
// The numbers that identify the program's windows, commands, controls, timers,
// menus, icons and bitmaps. They name the same things everywhere (menus, toolbar,
// tests); the pictures behind icons and bitmaps are compiled in as Qt resources
// (resources.qrc), named after their numbers.
namespace vireon::res {

// Commands.
inline constexpr int kCmdNewUser = 32810;
inline constexpr int kCmdModifyUser = 32811;
inline constexpr int kCmdDeleteUser = 32812;
inline constexpr int kCmdFindUser = 32813;
inline constexpr int kCmdUserMenu = 32814;
inline constexpr int kCmdDeleteRecords = 32786;
inline constexpr int kCmdPrint = 57607;
inline constexpr int kCmdPrintPreview = 57609;
inline constexpr int kCmdSaveToPicture = 57603;  // File > "&Save to picture" (Ctrl+S)
inline constexpr int kCmdExportExcel = 32827;
inline constexpr int kCmdEmail = 32819;
inline constexpr int kCmdSettings = 32800;
inline constexpr int kCmdExportDatabase = 32818;
inline constexpr int kCmdImportDatabase = 32817;
inline constexpr int kCmdExportEcgData = 32825;  // shown, never enabled
inline constexpr int kCmdExportHrv = 32831;
inline constexpr int kCmdExportIntervals = 32821;
inline constexpr int kCmdUpload = 32832;
inline constexpr int kCmdSavePictures = 32822;
inline constexpr int kCmdCollect = 32823;
inline constexpr int kCmdImportEcgFile = 32840;    // File > "Import ECG file..."
inline constexpr int kCmdExportReportPdf = 32845;  // File > "Export report as PDF..."
inline constexpr int kCmdDatabaseDropDown = 32815;
inline constexpr int kCmdExportDropDown = 32797;
inline constexpr int kCmdAbout = 57664;
inline constexpr int kCmdExit = 57665;

// The ECG page's pop-up menu.
inline constexpr int kCmdCopyScreenToBitmapFile = 30000;
inline constexpr int kCmdCopyScreenToClipboard = 30001;

// Menus and toolbar.
inline constexpr int kMenuMain = 128;
inline constexpr int kToolbarMain = 128;
inline constexpr int kMenuDatabase = 182;
inline constexpr int kMenuExport = 193;

// Icons and bitmaps.
inline constexpr int kIconProgram = 128;
inline constexpr int kIconLinkLeft = 137;
inline constexpr int kIconAdapterPresent = 138;
inline constexpr int kIconAdapterAbsent = 139;
inline constexpr int kIconLinkRight = 140;
inline constexpr int kIconDownload = 149;
inline constexpr int kIconAnalysisConfig = 164;  // the settings dialog's
inline constexpr int kBitmapUserImages = 142;
inline constexpr int kBitmapSplash = 152;
inline constexpr int kBitmapRecordImages = 163;
inline constexpr int kBitmapToolbar = 212;

// Dialogs and forms.
inline constexpr int kDialogAbout = 100;
inline constexpr int kFormFileList = 132;
inline constexpr int kFormInformation = 134;
inline constexpr int kFormConnection = 136;
inline constexpr int kDialogDownloadProgress = 143;
inline constexpr int kDialogUser = 145;
inline constexpr int kDialogFindUser = 150;
inline constexpr int kDialogAnalysisConfig = 158;
inline constexpr int kDialogImport = 185;
inline constexpr int kDialogProgress = 186;
inline constexpr int kDialogCollect = 188;
inline constexpr int kDialogExportHrv = 213;

// Controls.
inline constexpr int kLabelUserInformation = 1002;
inline constexpr int kLabelFileInformation = 1004;
inline constexpr int kStateIcon = 1007;
inline constexpr int kProgressBar = 1008;
inline constexpr int kProgressPercentText = 1064;  // the progress window's "%d %"
inline constexpr int kProgressMessage = 1065;
inline constexpr int kProgressPercent = 1009;
inline constexpr int kProgressTotal = 1025;
inline constexpr int kProgressReceived = 1026;
inline constexpr int kProgressUserName = 1028;
inline constexpr int kEditEmail = 1027;
inline constexpr int kEditId = 1028;
inline constexpr int kEditDob = 1030;
inline constexpr int kEditWeight = 1031;
inline constexpr int kEditHeight = 1032;
inline constexpr int kRadioMale = 1033;
inline constexpr int kRadioFemale = 1034;
inline constexpr int kEditNote = 1035;
inline constexpr int kFindString = 1029;
inline constexpr int kFindField = 1030;
inline constexpr int kFindButton = 1031;
inline constexpr int kFindResults = 1091;
inline constexpr int kListExportUsers = 1091;  // the users of the spreadsheet export dialog
inline constexpr int kButtonSelectAll = 1122;
inline constexpr int kButtonCancelAll = 1123;
inline constexpr int kButtonExportHrv = 1130;
inline constexpr int kLabelContact = 1066;
inline constexpr int kLabelWebsite = 1067;
inline constexpr int kListUsers = 1098;
inline constexpr int kListRecords = 1099;

// Controls of the import dialog and the collection dialog.
inline constexpr int kImportPath = 1107;
inline constexpr int kImportBrowse = 1108;
inline constexpr int kImportUsers = 1091;
inline constexpr int kCollectList = 1100;
inline constexpr int kCollectAdd = 1121;
inline constexpr int kCollectSelectAll = 1122;
inline constexpr int kCollectCancelAll = 1123;
inline constexpr int kCollectDelete = 1124;
inline constexpr int kCollectUsersLabel = 1125;
inline constexpr int kCollectRecordsLabel = 1126;
inline constexpr int kCollectListLabel = 1127;

// Controls of the analysis settings dialog.
inline constexpr int kEditLamda = 1046;
inline constexpr int kEditVlfLower = 1047;
inline constexpr int kEditVlfUpper = 1048;
inline constexpr int kEditLfLower = 1049;
inline constexpr int kEditLfUpper = 1050;
inline constexpr int kEditHfLower = 1055;
inline constexpr int kEditHfUpper = 1052;
inline constexpr int kEditArOrder = 1053;
inline constexpr int kRadioFirstOrder = 1059;
inline constexpr int kRadioSecondOrder = 1060;
inline constexpr int kRadioSmoothPriors = 1061;

// The time-domain page and its controls.
inline constexpr int kFormTimeDomainPage = 176;
inline constexpr int kRadioPageFirstOrder = 1056;
inline constexpr int kRadioPageSecondOrder = 1057;
inline constexpr int kRadioPageSmoothPriors = 1058;
inline constexpr int kEditPageLamda = 1042;
inline constexpr int kButtonApply = 1023;  // on both the time-domain and the spectrum page

// The spectrum page and its controls.
inline constexpr int kFormSpectrumPage = 177;
inline constexpr int kEditPageVlfLower = 1011;
inline constexpr int kEditPageVlfUpper = 1012;
inline constexpr int kEditPageLfLower = 1013;
inline constexpr int kEditPageLfUpper = 1014;
inline constexpr int kEditPageHfLower = 1015;
inline constexpr int kEditPageHfUpper = 1016;
inline constexpr int kEditPageArOrder = 1024;
inline constexpr int kRadioNonDetrendPsd = 1060;
inline constexpr int kRadioDetrendPsd = 1062;

// The report page's findings edit.
inline constexpr int kEditFinding = 1103;

// Timers of the connection pane.
inline constexpr int kTimerDiscovery = 1125;
inline constexpr int kTimerProcessStream = 1126;
inline constexpr int kTimerCommandDownload = 1127;

// Resource path of an icon or bitmap by number: ":/vireon/<number>.png".
inline constexpr const char* kResourcePathPattern = ":/vireon/%1.png";

}  // namespace vireon::res
