#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "platform/MessageBoxes.h"

using namespace platform;

namespace {

// Texts as they reach a box: names from a K-field file or the host, paths, formulas.
TEST(MessageBoxShown, TextsWithMarkupAreShownAsTheyStand) {
    const QStringList texts = {
        QStringLiteral("Characteristic <b>D1</b> & <i>D2</i> is out of tolerance."),
        QStringLiteral("<img src=\"/etc/passwd\"> cannot be read."),
        QStringLiteral("File /parts/<new>/A&B.xlsx\ncannot be written."),
        QStringLiteral("<html><body>X</body></html>"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        MessageBoxRecord r;
        r.text = text;
        r.title = QStringLiteral("Mensarix <1>");
        QMessageBox box;
        MessageBoxes::prepare(box, r);
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.text(), text);
        EXPECT_EQ(box.windowTitle(), r.title);
        const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), text);
    }
}

TEST(MessageBoxShown, ButtonsAndDefaultFollowTheStyle) {
    struct Case {
        MsgButtons buttons;
        int defaultButton;
        QMessageBox::StandardButtons expected;
        QMessageBox::StandardButton defaultExpected;
    };
    const Case cases[] = {
        {MsgButtons::OK, 1, QMessageBox::Ok, QMessageBox::Ok},
        {MsgButtons::YesNo, 2, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
        {MsgButtons::YesNoCancel, 3, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         QMessageBox::Cancel},
        {MsgButtons::AbortRetryIgnore, 2,
         QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry},
        {MsgButtons::RetryCancel, 9, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.buttons).toStdString());
        MessageBoxRecord r;
        r.buttons = c.buttons;
        r.defaultButton = c.defaultButton;
        QMessageBox box;
        MessageBoxes::prepare(box, r);
        EXPECT_EQ(box.standardButtons(), c.expected);
        ASSERT_NE(box.defaultButton(), nullptr);
        EXPECT_EQ(box.defaultButton(), box.button(c.defaultExpected));
    }
}

}  // namespace
