// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every number the manager reads from its language module: texts built in code (Text) and the
// Tag numbers of controls (Tag), whose text is the control's caption. A caption may carry
// "{HINT}" and a hint number (Hint). The widgets use these names, never bare numbers; the
// module cmlang.lng holds each number for every language it lists.
#include <array>

namespace TextId {

// Column headers and the monitor list.
constexpr int ColumnWrite = 21;
constexpr int ApplyToAllButton = 22;
constexpr int ColumnConfig = 23;
constexpr int ColumnIp = 24;
constexpr int ColumnComputerName = 25;
constexpr int ColumnVersion = 27;
constexpr int WriteHeaderHint = 28;
constexpr int ConfigHeaderHint = 29;
constexpr int ColumnTimeSaved = 30;
constexpr int ColumnMoneySaved = 31;
constexpr int ColumnStatus = 32;
constexpr int ColumnFile = 33;
constexpr int ClientConnected = 40;
constexpr int ClientDisconnected = 41;
constexpr int ClientEditing = 42;
constexpr int ClientBlocked = 43;
constexpr int FileCurrent = 44;
constexpr int FileOutdated = 45;

// The Phrases page's history list: column headers.
constexpr int HistoryName = 84;
constexpr int HistorySize = 85;
constexpr int HistoryTime = 86;
constexpr int HistorySavedBy = 87;
constexpr int HistoryUnknownAuthor = 88;  // a version saved before authors were recorded
constexpr int HistoryRestoredBy = 89;     // %s: the administrator's user name

// Server page and dialogs.
constexpr int SetPasswordButton = 117;
constexpr int ChangePasswordButton = 118;
constexpr int SaveLogTitle = 172;
constexpr int SaveLogFilter = 173;  // dialog filter: description|pattern|description|pattern
constexpr int WaitingToConnect = 250;
constexpr int CheckNowButton = 252;
constexpr int CheckingButton = 255;
constexpr int SearchAgainQuestion = 265;

// Configuration wizard.
constexpr int WizardBack = 451;
constexpr int WizardNext = 452;
constexpr int WizardFinish = 453;
constexpr int WizardNoServerFound = 454;
constexpr int WizardPortBusy = 455;   // one integer argument: the port that failed
constexpr int WizardPortFound = 456;  // one integer argument: the free port
constexpr int WizardServerNotFound = 457;
constexpr int WizardServerFound = 463;
constexpr int WizardFinished = 464;

// Update offers; each takes the offered version as its one argument.
constexpr int OfferWorkstation = 560;
constexpr int OfferServer = 561;
constexpr int OfferManager = 562;

// Messages, captions and status texts.
constexpr int NoServerFound = 600;
constexpr int ConnectionErrorCaption = 601;
constexpr int NoticeCaption = 605;
constexpr int FileReadOnly = 606;
constexpr int FileAvailable = 607;
constexpr int FileEditedBy = 608;
constexpr int ConnectedTo = 609;
constexpr int NotConnected = 610;
constexpr int ChangesPending = 611;
constexpr int SettingsApplied = 612;
constexpr int FolderNotFound = 615;
constexpr int InformationCaption = 617;
constexpr int QuestionCaption = 626;
constexpr int Unknown = 630;
constexpr int ConnectedOn = 631;
constexpr int TcpPortNotBound = 632;
constexpr int UpdateServerUnreachable = 633;
constexpr int PortBelow1025 = 634;
constexpr int ServerIncompatible = 635;
constexpr int WithdrawEditorWrite = 636;
constexpr int TcpPortBound = 637;
constexpr int NetworkUnavailable = 644;
constexpr int IncompatibleClient = 646;  // one argument: the client's address
constexpr int StatisticsTotals = 647;    // two arguments: time saved, money saved
constexpr int PasswordRemoved = 648;
constexpr int UpdateOffer = 652;  // one argument: the list of offers
constexpr int StartOnlyQuestion = 655;
constexpr int BlockConnectedQuestion = 656;
constexpr int ServerTooOld = 658;
constexpr int ServerConfigNotSaved = 660;
constexpr int NothingNew = 663;

// Restoring a backup and releasing the edit lock. The restore texts take the backup's time,
// the lock texts the client, as their one argument unless said otherwise.
constexpr int RestoreQuestion = 664;
constexpr int BackupRestored = 665;
constexpr int RestoreUnknownBackup = 666;
constexpr int RestoreLocked = 667;  // argument: the client that holds the edit lock
constexpr int RestoreReadOnly = 668;
constexpr int RestoreNotShared = 669;
constexpr int RestoreChanged = 670;
constexpr int RestoreFailed = 671;  // argument: the server's description of the failure
constexpr int ReleaseLockQuestion = 672;
constexpr int LockReleased = 673;
constexpr int LockAlreadyFree = 674;
constexpr int LockHeldByOther = 675;
constexpr int NotDoneCaption = 676;  // caption of a refused restore or release

// Why connecting failed, beyond "no server found". The local admin socket may be another
// user's: the text's argument is why it is refused (naming the socket and the owner of its
// folder or of the program listening there) in parentheses on a line of its own, or nothing.
constexpr int NotTrustedHeading = 688;
constexpr int SocketNotTrusted = 689;
constexpr int ManagerBusyHeading = 690;
constexpr int ManagerBusy = 691;
constexpr int NotAllowedHeading = 692;
constexpr int NotInAdminGroup = 693;  // arguments: user, group, group, user
constexpr int NoHandshake = 694;
// The debug trace's file cannot be written; arguments: the file, the reason.
constexpr int TraceNotWritten = 695;
// Damaged client lists: the notice above the pages, its button, the question it asks and the
// server's refusal. The notice and the question take the damaged files, the refusal the
// server's reason.
constexpr int ListsDamaged = 696;
constexpr int AcknowledgeDamageButton = 697;
constexpr int AcknowledgeDamageQuestion = 698;
constexpr int DamageNotAcknowledged = 699;
// The way over SSH ended before the server answered, and what the administrator can do about
// it. The last argument of each is the last line ssh or the remote side wrote, in parentheses,
// or nothing.
constexpr int SshHostKeyUnknown = 700;     // arguments: host, destination
constexpr int SshHostKeyChanged = 701;     // arguments: host, host, destination
constexpr int SshLoginRefused = 702;       // arguments: host, destination
constexpr int SshProgramMissing = 703;     // arguments: host, host
constexpr int SshNotInAdminGroup = 704;    // arguments: user, host, user, user
constexpr int SshUnreachable = 705;        // arguments: host
constexpr int SshEndedBeforeAnswer = 706;  // arguments: host

}  // namespace TextId

// Tag numbers of the controls. A page control's page i takes Tag + i, a radio group's item i
// takes Tag + i + 1, a combo box's item i takes Tag + i.
namespace Tag {

// Main window: the pages (Monitor, Server, Phrases, Online Updates, Server Log, Debug) and the
// bottom panel.
constexpr int Pages = 1;
constexpr int PageCount = 6;
constexpr int UpdateButton = 7;
constexpr int ExitButton = 8;
constexpr int HelpButton = 9;

// Monitor page. The column menu items take the column header texts as their tags.
constexpr int InfoGroup = 10;
constexpr int StatusCaption = 11;
constexpr int TcpStatusCaption = 12;
constexpr int ClientsCaption = 13;
constexpr int FileStatusCaption = 14;
constexpr int BlockButton = 15;
constexpr int UnblockButton = 16;

// Server page.
constexpr int ServerGroup = 50;
constexpr int ConnectButton = 51;
constexpr int AutoSearchButton = 52;
constexpr int ServerStatusCaption = 53;
constexpr int NetworkGroup = 54;
constexpr int TcpPortCaption = 55;
constexpr int UdpPortCaption = 56;
constexpr int NetworkStatusCaption = 57;
constexpr int ProxyGroup = 58;
constexpr int SystemProxyRadio = 59;
constexpr int ManualProxyRadio = 60;
constexpr int ProxyServerCaption = 61;
constexpr int ProxyPortCaption = 62;
constexpr int ProxyUserCaption = 63;
constexpr int ProxyPasswordCaption = 64;
constexpr int ShowServerLogButton = 65;

// Phrases page.
constexpr int LocationGroup = 70;
constexpr int LocationHint = 71;
constexpr int BrowseButton = 72;
constexpr int StartOnlyCheck = 73;
constexpr int FileModeRadio = 74;  // items 75 and 76
constexpr int FileStatusLabel = 77;
constexpr int BackupGroup = 78;
constexpr int BackupCountCaption = 79;
constexpr int PhraseFileDialog = 80;
constexpr int HistoryGroup = 81;
constexpr int RestoreButton = 82;
constexpr int ReleaseLockButton = 83;

// Online Updates page.
constexpr int UpdatesGroup = 90;
constexpr int UpdatesCaption = 91;
constexpr int UpdatesCombo = 92;  // items 92 to 96, one per update level
constexpr int UpdateLevelCount = 5;
constexpr int CheckButton = 97;

// Server Log page.
constexpr int RefreshLogButton = 100;
constexpr int CopyLogButton = 101;
constexpr int SaveLogButton = 102;

// Password dialog.
constexpr int PasswordDialog = 120;
constexpr int CurrentPasswordCaption = 121;
constexpr int NewPasswordCaption = 122;
constexpr int ConfirmPasswordCaption = 123;
constexpr int TypePasswordCheck = 124;
constexpr int OkButton = 125;
constexpr int CancelButton = 126;

// Server search dialog.
constexpr int SearchDialog = 130;
constexpr int SearchingCaption = 131;
constexpr int SearchCancelButton = 132;

// Wait dialog: its one label shows the waiting text.
constexpr int WaitLabel = TextId::WaitingToConnect;

// Configuration wizard and its four pages.
constexpr int Wizard = 400;
constexpr int WizardNextButton = 401;
constexpr int WizardBackButton = 402;
constexpr int WizardCancelButton = 403;
constexpr int WizardServerHeading = 410;
constexpr int WizardServerPrompt = 411;
constexpr int WizardThisComputer = 412;
constexpr int WizardServerSearch = 413;
constexpr int WizardPortHeading = 420;
constexpr int WizardPortPrompt = 421;
constexpr int WizardPortSearch = 422;
constexpr int WizardFoundHeading = 430;
constexpr int WizardFoundPrompt = 431;
constexpr int WizardDoneHeading = 440;

}  // namespace Tag

// Hints, named after "{HINT}" in a caption.
namespace HintId {
constexpr int UpdateButton = 707;
constexpr int ExitButton = 708;
constexpr int HelpButton = 709;
constexpr int BlockButton = 715;
constexpr int UnblockButton = 716;
constexpr int ConnectButton = 751;
constexpr int AutoSearchButton = 752;
constexpr int BrowseButton = 772;
constexpr int RestoreButton = 782;
constexpr int ReleaseLockButton = 783;
constexpr int CheckButton = 797;
}  // namespace HintId

// Every number above, with the items of the page control, the radio group and the combo box:
// the language module must hold each of them in every language.
inline constexpr auto AllLanguageNumbers = std::to_array<int>(
    {21, 22, 23, 24, 25, 27, 28, 29, 30, 31, 32, 33, 40, 41, 42, 43, 44, 45, 84, 85, 86, 87, 88, 89,
     117, 118, 172, 173, 250, 252, 255, 265, 451, 452, 453, 454, 455, 456, 457, 463, 464, 560, 561,
     562, 600, 601, 605, 606, 607, 608, 609, 610, 611, 612, 615, 617, 626, 630, 631, 632, 633, 634,
     635, 636, 637, 644, 646, 647, 648, 652, 655, 656, 658, 660, 663, 664, 665, 666, 667, 668, 669,
     670, 671, 672, 673, 674, 675, 676, 688, 689, 690, 691, 692, 693, 694, 695, 696, 697, 698, 699,
     700, 701, 702, 703, 704, 705, 706,
     // tags
     1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59,
     60, 61, 62, 63, 64, 65, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 90, 91, 92, 93,
     94, 95, 96, 97, 100, 101, 102, 120, 121, 122, 123, 124, 125, 126, 130, 131, 132, 400, 401, 402,
     403, 410, 411, 412, 413, 420, 421, 422, 430, 431, 440,
     // hints
     707, 708, 709, 715, 716, 751, 752, 772, 782, 783, 797});
