#include "resultfiles/OutputView.h"

namespace resultfiles {
namespace {

// Without a main window there is nothing to write.
class NoView : public OutputView {
  public:
    int listCount() const override { return 0; }
    int selectedCount() const override { return 0; }
    std::vector<bool> selectedItems() const override { return {}; }
    void setCurrentItem(int) override {}
    int headerGridRows() const override { return 1; }
    QString headerGridText(int, int) const override { return QString(); }
    void setStatusText(const QString&) override {}
};

NoView g_noView;
OutputView* g_view = nullptr;
OutputHooks g_hooks;

}  // namespace

void setOutputView(OutputView* view) { g_view = view; }
OutputView& outputView() { return g_view ? *g_view : g_noView; }

void setOutputHooks(OutputHooks hooks) { g_hooks = std::move(hooks); }
const OutputHooks& outputHooks() { return g_hooks; }

}  // namespace resultfiles
