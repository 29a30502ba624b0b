#include "core/frm_SelectFolder.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/CommandLine.h"
#include "core/DialogSupport.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "core/WindowOnTop.h"
#include "platform/FileSystem.h"

namespace core {

namespace {

const QString kForm = QStringLiteral("frm_SelectFolder");

bool isInside(const QString& folder, const QString& root) {
    const QString f = QDir::cleanPath(folder);
    const QString r = QDir::cleanPath(root);
    return f == r || r == QLatin1String("/") || f.startsWith(r + QLatin1Char('/'));
}

}  // namespace

QPointer<frm_SelectFolder> frm_SelectFolder::loaded_;

frm_SelectFolder* frm_SelectFolder::instance() {
    return core::loadedInstance(
        loaded_, [] { return new frm_SelectFolder; }, &frm_SelectFolder::Form_Load);
}

bool frm_SelectFolder::isLoaded() { return !loaded_.isNull(); }

void frm_SelectFolder::showModeless() {
    frm_SelectFolder* picker = instance();
    core::BringUp(picker);
}

frm_SelectFolder::frm_SelectFolder() : QDialog(nullptr) {
    setObjectName(kForm);
    setModal(false);
    setWindowTitle(QStringLiteral("Ausgabeverzeichnis wählen"));

    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Dir1 = new QTreeView(Frame1);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    folders_->setReadOnly(true);
    Dir1->setModel(folders_);
    // Only the folder names, as a folder list shows them.
    for (int column = 1; column < folders_->columnCount(); ++column) Dir1->hideColumn(column);
    Dir1->header()->hide();
    auto* frame = new QVBoxLayout(Frame1);
    frame->addWidget(Dir1);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &frm_SelectFolder::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frm_SelectFolder::cmdCancel_Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Drive1);
    layout->addWidget(Frame1, 1);
    layout->addLayout(buttons);
    resize(360, 420);

    fillDrives();
    connect(Drive1, &QComboBox::currentIndexChanged, this, &frm_SelectFolder::Drive1_Change);
}

frm_SelectFolder::~frm_SelectFolder() = default;

void frm_SelectFolder::fillDrives() {
    QStringList mounts;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) mounts << volume.rootPath();
    if (!mounts.contains(QStringLiteral("/"))) mounts << QStringLiteral("/");
    std::sort(mounts.begin(), mounts.end());
    mounts.erase(std::unique(mounts.begin(), mounts.end()), mounts.end());
    for (const QString& mount : mounts) {
        const QString name = DriveDisplayName(mount);
        Drive1->addItem(name.isEmpty() ? mount : name, mount);
    }
}

void frm_SelectFolder::Form_Load() {
    ApplyLanguageTexts(kForm, [this]() {
        const QStringList& s = LanguageStrings.frm_SelectOutputFolder;
        setWindowTitle(languageLine(s, 2));
        cmdOK->setText(languageLine(s, 3));
        cmdOK->setToolTip(languageLine(s, 4));
        cmdCancel->setText(languageLine(s, 5));
        cmdCancel->setToolTip(languageLine(s, 6));
    });
    // The drive of the DRIVE setting; one that is not there gives way to the drive of DIR.
    int drive = Drive1->findText(DRIVE);
    if (drive < 0 && !DIR.isEmpty()) drive = Drive1->findData(platform::MountOf(DIR).mountPoint);
    if (drive < 0) drive = 0;
    {
        const QSignalBlocker quiet(Drive1);
        Drive1->setCurrentIndex(drive);
    }
    Drive1_Change();
    // A DIR that no longer exists, or lies on another drive, leaves the drive's top folder.
    setDir1Path(DIR);
    if (AlwaysOnTop == 1) WindowOnTop(this, true);
}

QString frm_SelectFolder::Drive1Path() const { return Drive1->currentData().toString(); }

QString frm_SelectFolder::Dir1Path() const {
    const QModelIndex current = Dir1->currentIndex();
    if (current.isValid()) return folders_->filePath(current);
    return Drive1Path();
}

bool frm_SelectFolder::setDir1Path(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !isInside(folder, Drive1Path()))
        return false;
    const QModelIndex index = folders_->index(QDir::cleanPath(folder));
    if (!index.isValid()) return false;
    Dir1->setCurrentIndex(index);
    Dir1->scrollTo(index);
    return true;
}

void frm_SelectFolder::Drive1_Change() {
    const QString mount = Drive1Path();
    folders_->setRootPath(mount);
    Dir1->setRootIndex(folders_->index(mount));
    Dir1->setCurrentIndex(QModelIndex());
}

void frm_SelectFolder::cmdOK_Click() {
    RegistryPfad = RegistryBasis + QStringLiteral("FileSettings\\");
    DRIVE = Drive1->currentText();
    DIR = Dir1Path();
    unload();
    ShowMainWindow();
}

void frm_SelectFolder::cmdCancel_Click() {
    unload();
    ShowMainWindow();
}

void frm_SelectFolder::unload() { core::unloadOnce(this, unloading_, loaded_); }

void frm_SelectFolder::closeEvent(QCloseEvent* event) {
    if (!unloading_) cmdCancel_Click();
    event->accept();
}

void frm_SelectFolder::reject() { close(); }

void frm_SelectFolder::keyPressEvent(QKeyEvent* event) {
    if (!HandleHelpKey(this, event)) QDialog::keyPressEvent(event);
}

}  // namespace core
