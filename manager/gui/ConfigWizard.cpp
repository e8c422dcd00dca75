// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/ConfigWizard.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "manager/core/TextFormat.h"
#include "manager/core/TextIds.h"
#include "manager/gui/NamedControl.h"
#include "manager/gui/StdSpinEdit.h"

namespace vnt::manager {
namespace {

// Runs a configuration dialog of four pages, of which the caller picks one at a time. The page
// methods fill in a page and end in ShowPage, which sets the buttons and the focus for it. Next,
// Back and Cancel, and the port page's Search, close the dialog with a result code, after which
// the caller reads GetServer or GetPort and decides what comes next. Searching for a server is the
// exception: it runs while the wizard stays open and writes its outcome into the server page.
constexpr int kPictureWidth = 164;
// GetPort's answer on the pages without a port.
constexpr int kDefaultPort = 1025;
constexpr int kHighestPort = 65535;

QString PortText(int text, int port, const LanguageModule& language) {
    return FormatText(language.TranslateStr(text), {QString::number(port)});
}

}  // namespace

ConfigWizard::ConfigWizard(const LanguageModule& language, UserPrompts& prompts,
                           ServerSearchRunner searchServer, QWidget* parent)
    : QDialog(parent),
      language_(language),
      prompts_(prompts),
      searchServer_(std::move(searchServer)) {
    setObjectName(QStringLiteral("CMConfigWiz"));
    setProperty("tag", Tag::Wizard);
    setWindowTitle(tr("Client Manager Configuration Wizard"));
    // A dialog frame with a title but no close box: the wizard ends by its buttons (or Esc).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    pages_ = Named(new QStackedWidget(this), "Pages");
    // The frames are made and added in the order of the page constants, since ShowPage turns a
    // page into its stack index by subtracting kServerPage.
    for (QWidget* frame :
         {MakeServerFrame(), MakePortFrame(), MakePortFoundFrame(), MakeFinishFrame()})
        pages_->addWidget(frame);
    back_ = Named(new QPushButton(tr("<< Back"), this), "PrevBtn", Tag::WizardBackButton);
    next_ = Named(new QPushButton(tr("Next >>"), this), "NextBtn", Tag::WizardNextButton);
    cancel_ = Named(new QPushButton(tr("&Cancel"), this), "CancelBtn", Tag::WizardCancelButton);
    next_->setDefault(true);
    connect(back_, &QPushButton::clicked, this, [this] { done(kBack); });
    connect(next_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {back_, next_, cancel_}) buttons->addWidget(button);
    auto* right = new QVBoxLayout;
    right->addWidget(pages_, 1);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(MakePicture());
    layout->addLayout(right, 1);
    // Comes last because ShowPage uses the three buttons and the fields made in the frames.
    ShowPage(kServerPage);
}

QWidget* ConfigWizard::MakePicture() {
    auto* picture = Named(new QLabel(this), "Image1");
    picture->setPixmap(QPixmap(QStringLiteral(":/wizard.png")));
    picture->setFixedWidth(kPictureWidth);
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return picture;
}

QLabel* ConfigWizard::MakePrompt(QWidget* parent, const QString& text, const char* name, int tag) {
    auto* prompt = Named(new QLabel(text, parent), name, tag);
    prompt->setWordWrap(true);
    return prompt;
}

QLabel* ConfigWizard::MakeHeading(QWidget* parent, const QString& text, const char* name, int tag) {
    QLabel* heading = MakePrompt(parent, text, name, tag);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    heading->setFont(font);
    return heading;
}

QWidget* ConfigWizard::MakeServerFrame() {
    auto* frame = Named(new QWidget(this), "Page1");
    auto* layout = new QVBoxLayout(frame);
    serverHeading_ =
        MakeHeading(frame, tr("Vantor Server not found!"), "ConLbl", Tag::WizardServerHeading);
    serverFailure_ = MakePrompt(frame, {}, "ConDetailLbl", 0);
    // Lets the user copy the failure text.
    serverFailure_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    serverFailure_->hide();
    QLabel* prompt =
        MakePrompt(frame, tr("Please enter Server location or press Search to look for it"),
                   "Label2", Tag::WizardServerPrompt);
    server_ = Named(new QLineEdit(QStringLiteral("."), frame), "ServerEdit");
    auto* search =
        Named(new QPushButton(tr("Search"), frame), "SearchBtn", Tag::WizardServerSearch);
    auto* row = new QHBoxLayout;
    row->addWidget(server_, 1);
    row->addWidget(search);
    layout->addWidget(serverHeading_);
    layout->addWidget(serverFailure_);
    layout->addWidget(prompt);
    layout->addLayout(row);
    layout->addWidget(
        Named(new QLabel(tr(". = This computer"), frame), "Label3", Tag::WizardThisComputer));
    layout->addStretch(1);
    connect(search, &QPushButton::clicked, this, &ConfigWizard::SearchServer);
    return frame;
}

QWidget* ConfigWizard::MakePortFrame() {
    auto* frame = Named(new QWidget(this), "Page2");
    auto* layout = new QVBoxLayout(frame);
    portHeading_ = MakeHeading(frame, tr("Vantor Server could not connect on Port 1025"),
                               "CapLabel2", Tag::WizardPortHeading);
    QLabel* prompt = MakePrompt(frame, tr("Please enter free port or press Search to look for one"),
                                "Label2", Tag::WizardPortPrompt);
    port_ = Named(new StdSpinEdit(frame), "PortEdit");
    port_->SetMin(1);
    port_->SetMax(kHighestPort);
    auto* search = Named(new QPushButton(tr("Search"), frame), "SearchBtn", Tag::WizardPortSearch);
    auto* row = new QHBoxLayout;
    row->addWidget(port_);
    row->addWidget(search);
    row->addStretch(1);
    layout->addWidget(portHeading_);
    layout->addWidget(prompt);
    layout->addLayout(row);
    layout->addStretch(1);
    // Connected after the limits are set: UpdateNext uses next_, which the constructor makes after
    // the frames, so a change signalled by SetMin or SetMax must not reach it.
    connect(port_, &StdSpinEdit::changed, this, &ConfigWizard::UpdateNext);
    // Unlike the server search, this one ends the dialog; the caller learns from kRetry that
    // another port is wanted.
    connect(search, &QPushButton::clicked, this, [this] { done(kRetry); });
    return frame;
}

QWidget* ConfigWizard::MakePortFoundFrame() {
    auto* frame = Named(new QWidget(this), "Page3");
    auto* layout = new QVBoxLayout(frame);
    foundHeading_ =
        MakeHeading(frame, tr("New free port found: 1026"), "FoundLbl", Tag::WizardFoundHeading);
    QLabel* prompt = MakePrompt(
        frame, tr("Press \"Next >>\" to use this port or \"<< Back\" to choose another one."),
        "CapLabel2", Tag::WizardFoundPrompt);
    layout->addWidget(foundHeading_);
    layout->addWidget(prompt);
    layout->addStretch(1);
    return frame;
}

QWidget* ConfigWizard::MakeFinishFrame() {
    auto* frame = Named(new QWidget(this), "Page4");
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(MakeHeading(frame, tr("Configuration finished successfully"), "Label1",
                                  Tag::WizardDoneHeading));
    finishText_ = MakePrompt(frame, {}, "FinishLbl", 0);
    layout->addWidget(finishText_);
    layout->addStretch(1);
    return frame;
}

// Replaces the typed location, so a caller that wants to keep it has to pass it back in, as
// SearchServer does. A zero heading falls back to the "not found" one.
void ConfigWizard::MakeServerPage(const QString& server, const ConnectFailureMessage& why) {
    server_->setText(server);
    serverHeading_->setText(Text(why.heading ? why.heading : TextId::WizardServerNotFound));
    // "Not found" says it all; anything else tells what is there and what to do.
    const bool explained = why.text && why.text != TextId::NoServerFound;
    serverFailure_->setText(explained ? FormatText(Text(why.text), why.arguments) : QString());
    serverFailure_->setVisible(explained);
    ShowPage(kServerPage);
}

void ConfigWizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen, not on the main window behind it.
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // Shifts the window by the distance between the two centres. With the screen's centre at x
    // 960, the frame's at 500 and the window at 300, it moves to 960 - 500 + 300 = 760.
    if (screen) move(screen->availableGeometry().center() - frameGeometry().center() + pos());
}

// When port equals busyPort, the page opens with Next disabled until another number is entered.
// ShowPage makes that check last, once the page, the busy port and the field are all set.
void ConfigWizard::MakePortPage(int busyPort, int port) {
    busyPort_ = busyPort;
    port_->SetPosition(port);
    portHeading_->setText(PortText(TextId::WizardPortBusy, busyPort, language_));
    ShowPage(kPortPage);
}

void ConfigWizard::MakePortFoundPage(int port) {
    // This page has no field, so the number is kept for GetPort; the port page's field keeps its
    // own value.
    lastPort_ = port;
    foundHeading_->setText(PortText(TextId::WizardPortFound, port, language_));
    ShowPage(kPortFoundPage);
}

void ConfigWizard::MakeFinishPage() {
    finishText_->setText(Text(TextId::WizardFinished));
    ShowPage(kFinishPage);
}

QString ConfigWizard::GetServer() const {
    return server_->text();
}

// The answer depends on the page showing, so read it before switching. With 2000 entered on the
// port page it gives 2000, and after MakePortFoundPage(1026) it gives 1026.
int ConfigWizard::GetPort() const {
    if (page_ == kPortPage) return port_->Position();
    if (page_ == kPortFoundPage) return lastPort_;
    return kDefaultPort;
}

// A number outside the four pages changes nothing. The button captions are looked up again on each
// switch, which also replaces the ones given in the constructor.
void ConfigWizard::ShowPage(int page) {
    if (page < kServerPage || page > kFinishPage) return;
    page_ = page;
    pages_->setCurrentIndex(page - kServerPage);
    back_->setEnabled(page == kPortFoundPage);
    back_->setText(Text(TextId::WizardBack));
    cancel_->setEnabled(page != kFinishPage);
    next_->setText(Text(page == kFinishPage ? TextId::WizardFinish : TextId::WizardNext));
    UpdateNext();
    // The page's field takes the focus; on a page without one the default button does, so that
    // Enter goes on (Back, first in line there, would take Enter while it had the focus).
    QWidget* first = page == kServerPage ? static_cast<QWidget*>(server_)
                     : page == kPortPage ? static_cast<QWidget*>(port_)
                                         : next_;
    first->setFocus();
}

// Blocks Next solely for the port known to be busy, and solely on the port page: with 1025 busy,
// entering 1026 enables it. ShowPage calls this after setting page_, so leaving the port page
// frees the button again.
void ConfigWizard::UpdateNext() {
    next_->setEnabled(!(page_ == kPortPage && port_->Position() == busyPort_));
}

// The search reports through its return value and the two locals. An accepted search fills in the
// location but stays on the page, so the user still confirms with Next.
void ConfigWizard::SearchServer() {
    QString found;
    ConnectFailureMessage refused;
    if (searchServer_(found, refused) == QDialog::Accepted) {
        serverHeading_->setText(Text(TextId::WizardServerFound));
        serverFailure_->hide();
        server_->setText(found);
    } else if (refused.text) {
        MakeServerPage(server_->text(), refused);  // a server is there, but busy or closed to us
    } else {
        // Nothing was found and no reason given, which includes a search that was broken off; the
        // page keeps its heading and the typed location.
        prompts_.ShowMessage(TextId::InformationCaption, TextId::WizardNoServerFound);
    }
}

}  // namespace vnt::manager
