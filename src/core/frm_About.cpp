#include "core/frm_About.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AppInfo.h"
#include "core/DialogSupport.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "core/UploadFiles.h"
#include "core/WindowOnTop.h"

namespace core {

namespace {

const QString kForm = QStringLiteral("frm_About");

// The program icon, or a drawn stand-in while the program has none.
QPixmap programIcon() {
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) return icon.pixmap(48, 48);
    QPixmap pixmap(48, 48);
    pixmap.fill(QColor(0, 84, 147));
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(30);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("M"));
    return pixmap;
}

}  // namespace

QPointer<frm_About> frm_About::loaded_;

frm_About* frm_About::instance() {
    return core::loadedInstance(
        loaded_, [] { return new frm_About; }, &frm_About::Form_Load);
}

bool frm_About::isLoaded() { return !loaded_.isNull(); }

void frm_About::showModeless() {
    frm_About* about = instance();
    core::BringUp(about);
}

frm_About::frm_About() : QDialog(nullptr) {
    setObjectName(kForm);
    setModal(false);
    setWindowTitle(QStringLiteral("Info über ") + AppTitle());

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setPixmap(programIcon());
    picIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    lblTitle = new QLabel(QStringLiteral("Name der Anwendung"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    lblTitle->setFont(titleFont);

    lblVersion = new QLabel(QStringLiteral("Version"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));

    lblDescription = new QLabel(
        QStringLiteral("Liest die Merkmale von Talvex-Messprogrammen, bewertet sie und schreibt "
                       "Ergebnisdokumente."),
        this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);

    lblCopyRight = new QLabel(QStringLiteral("Copyright"), this);
    lblCopyRight->setObjectName(QStringLiteral("lblCopyRight"));

    Label1 = new QLabel(
        QStringLiteral("Dieses Produkt wurde für Talvex Version 3.5 entwickelt. Der Einsatz mit "
                       "einer neueren Talvex-Version kann ein Update dieses Produkts erforderlich "
                       "machen, für das kein Anspruch gegenüber dem Lieferanten oder Hersteller "
                       "besteht."),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    lblWeb = new QLabel(QStringLiteral("https://downloads.example.com/mensarix/"), this);
    lblWeb->setObjectName(QStringLiteral("lblWeb"));
    // The system's hand pointer while the mouse is over the address.
    lblWeb->setCursor(Qt::PointingHandCursor);
    QPalette link = lblWeb->palette();
    link.setColor(QPalette::WindowText, QColor(0, 0, 255));
    lblWeb->setPalette(link);
    QFont linkFont = lblWeb->font();
    linkFont.setUnderline(true);
    lblWeb->setFont(linkFont);
    lblWeb->installEventFilter(this);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frm_About::cmdOK_Click);

    auto* text = new QVBoxLayout;
    text->addWidget(lblTitle);
    text->addWidget(lblVersion);
    text->addWidget(lblDescription);
    text->addSpacing(8);
    text->addWidget(Label1);
    text->addSpacing(8);
    text->addWidget(lblWeb);
    text->addWidget(lblCopyRight);
    auto* top = new QHBoxLayout;
    top->addWidget(picIcon);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setMinimumWidth(460);
}

frm_About::~frm_About() = default;

void frm_About::Form_Load() {
    ApplyLanguageTexts(kForm, [this]() {
        const QStringList& s = LanguageStrings.frm_About;
        setWindowTitle(languageLine(s, 2) + QLatin1Char(' ') + AppTitle());
        lblTitle->setText(AppTitle());
        // Plain decimal numbers here, unlike the caption's three-digit revision.
        lblVersion->setText(languageLine(s, 3) + QLatin1Char(' ') + VersionText());
        lblDescription->setText(languageLine(s, 4));
        lblCopyRight->setText(LegalCopyright());
        Label1->setText(languageLine(s, 5) + QLatin1Char(' ') + languageLine(s, 6) +
                        QLatin1Char(' ') + languageLine(s, 7));
        cmdOK->setText(languageLine(s, 8));
        lblWeb->setText(languageLine(s, 9));
    });
    if (AlwaysOnTop == 1) WindowOnTop(this, true);
}

void frm_About::cmdOK_Click() {
    unload();
    ShowMainWindow();
}

void frm_About::lblWeb_Click() {
    try {
        ShellOpen(this, lblWeb->text());
    } catch (...) {
        // An address the desktop cannot open shows nothing.
    }
}

void frm_About::unload() { core::unloadOnce(this, unloading_, loaded_); }

void frm_About::closeEvent(QCloseEvent* event) {
    // The close box ends the same way as OK.
    if (!unloading_) cmdOK_Click();
    event->accept();
}

void frm_About::reject() { close(); }

void frm_About::keyPressEvent(QKeyEvent* event) {
    if (!HandleHelpKey(this, event)) QDialog::keyPressEvent(event);
}

bool frm_About::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblWeb && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            lblWeb->rect().contains(mouse->position().toPoint()))
            lblWeb_Click();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace core
