#include "core/DialogSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QWidget>
#include <exception>

#include "core/AdvFunctions.h"
#include "core/Language.h"
#include "core/UploadFiles.h"

namespace core {

QWidget* FindForm(const QString& name) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isWindow() || qobject_cast<QMenu*>(w)) continue;
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
    }
    return nullptr;
}

void BringUp(QWidget* window) {
    window->show();
    // A window narrower than its layout would like (the window system keeps a first size
    // within the screen) needs more height for its word-wrapped texts at that width.
    if (QLayout* layout = window->layout(); layout && layout->hasHeightForWidth()) {
        const int height = layout->totalHeightForWidth(window->width());
        if (height > window->height()) window->resize(window->width(), height);
    }
    window->raise();
    window->activateWindow();
}

void ShowMainWindow() {
    QWidget* main = FindForm(kMainWindowForm);
    if (!main) return;
    main->show();
    main->raise();
    main->activateWindow();
}

bool HandleHelpKey(QWidget* window, QKeyEvent* event) {
    if (event->key() != Qt::Key_F1) return false;
    event->accept();
    ManualOpen(window);
    return true;
}

void ApplyLanguageTexts(const QString& module, const std::function<void()>& apply) {
    if (!blnLanguageLoaded) return;
    try {
        apply();
    } catch (const std::exception& e) {
        ReportError(e, module, QStringLiteral("Form_Load"), 10);
    }
}

}  // namespace core
