// The six marking buttons: they set the selection of the characteristic list by the
// status of the characteristics. Each works out the lines first and changes the list's
// selection in one step, so a long list costs time in proportion to its lines.

#include <QItemSelectionModel>
#include <QListWidget>
#include <vector>

#include "acquisition/CharacteristicTable.h"
#include "core/Language.h"
#include "mainwindow/ResultRows.h"
#include "mainwindow/frm_Hauptfenster.h"
#include "platform/Controls.h"
#include "platform/MessageBoxes.h"

namespace {

// The lines whose record meets the condition.
std::vector<bool> linesWhere(int count, bool (*condition)(const acquisition::Merkmal&)) {
    std::vector<bool> lines(static_cast<size_t>(count), false);
    for (int i = 0; i < count; ++i)
        lines[static_cast<size_t>(i)] = condition(acquisition::Merkmale[i + 1]);
    return lines;
}

}  // namespace

void frm_Hauptfenster::cmdMarkAll_Click() {
    platform::selectRows(lst_MM_ID,
                         std::vector<bool>(static_cast<size_t>(lst_MM_ID->count()), true));
    lst_MM_ID->update();
}

void frm_Hauptfenster::cmdMarkDelete_Click() {
    lst_MM_ID->clearSelection();
    lst_MM_ID->update();
}

void frm_Hauptfenster::selectByStatus(bool (*condition)(const acquisition::Merkmal&)) {
    if (lst_MM_ID->selectionModel()->hasSelection()) {
        // Replace the selection (Yes) or add to it (No).
        const QString question = core::languageLine(core::LanguageStrings.MessageBoxen, 8);
        if (platform::MessageBoxes::show(question, platform::mb::YesNo + platform::mb::Question) ==
            platform::MsgResult::Yes)
            cmdMarkDelete_Click();
    }
    platform::selectRows(lst_MM_ID, linesWhere(lst_MM_ID->count(), condition));
    lst_MM_ID->update();
}

void frm_Hauptfenster::cmdMarkAT_Click() { selectByStatus(mainwindow::IsOutOfTolerance); }

void frm_Hauptfenster::cmdMarkOK_Click() { selectByStatus(mainwindow::IsOkRecord); }

void frm_Hauptfenster::cmdMarkKritisch_Click() { selectByStatus(mainwindow::IsCriticalRecord); }

void frm_Hauptfenster::cmdMarkMarked_Click() {
    cmdMarkDelete_Click();
    platform::selectRows(lst_MM_ID, linesWhere(lst_MM_ID->count(), mainwindow::IsMarkedForReport));
    lst_MM_ID->update();
}
