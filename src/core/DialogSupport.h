#pragma once

// What the small dialogs of the core share: finding a loaded window by its form name,
// bringing the main window forward when a dialog closes, and reading their texts.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QKeyEvent;
class QWidget;

namespace core {

// The main window's form name (its object name).
inline const QString kMainWindowForm = QStringLiteral("frm_Hauptfenster");

// The loaded top-level window whose object name is `name` (letter case ignored), or
// nullptr.
QWidget* FindForm(const QString& name);

// Shows the main window and brings it forward, when it is loaded.
void ShowMainWindow();

// Shows a modeless window and brings it forward: shown, raised and activated; tall enough
// for its word-wrapped texts at the width it got.
void BringUp(QWidget* window);

// A form's one loaded instance, as a form's default instance is: made by `make` and loaded by
// `load` (its Form_Load) on first use, made again after the form was closed and deleted.
template <typename Form, typename Make, typename Load>
Form* loadedInstance(QPointer<Form>& loaded, Make make, Load load) {
    if (!loaded) {
        loaded = make();
        (loaded->*load)();
    }
    return loaded;
}

// Unloads a loaded form once, however it is closed: it stops being the loaded instance,
// hides, and is deleted once the current event is over. False when it was unloading already.
template <typename Form>
bool unloadOnce(Form* form, bool& unloading, QPointer<Form>& loaded) {
    if (unloading) return false;
    unloading = true;
    if (loaded == form) loaded = nullptr;
    form->hide();
    form->deleteLater();
    return true;
}

// Gives a control its design name as object name, so code and tests find it; returns it.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The F1 key of a window: the key is taken (no control sees it) and the user manual
// opens (ManualOpen, interactive runs only). False for any other key.
bool HandleHelpKey(QWidget* window, QKeyEvent* event);

// Runs `apply` (which sets a window's texts from its language section) while the
// language texts are loaded. A line missing from the language file stops it: the error
// is reported by the common rule for `module`.Form_Load and the window keeps its
// built-in texts where none was set yet.
void ApplyLanguageTexts(const QString& module, const std::function<void()>& apply);

}  // namespace core
