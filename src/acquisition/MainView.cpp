#include "acquisition/MainView.h"

namespace acquisition {

namespace {

// Stands in while no main window is registered (tests of single readers, unattended tools).
class SilentView : public MainView {
  public:
    void showProgress(int) override {}
    void setProgressValue(int) override {}
    void hideProgress() override {}
    void setStatusText(const QString&) override {}
    void setCountLabel(CountLabel, const QString&) override {}
    void setLamp(Lamp, const QColor&) override {}
    void setProgramLabel(ProgramLabel, const QString&) override {}
    void setFileNameLabelLook(const QColor&, bool) override {}
    void setProgramCaptions(const QString&, const QStringList&) override {}
    void setValueGridBackground(const QColor&) override {}
    void clearValueGridValues() override {}
    void clearHeaderGridValues() override {}
    int headerGridRowCount() const override { return 0; }
    QString headerGridName(int) const override { return QString(); }
    void setHeaderGridValue(int, const QString&) override {}
    void clearCommentList() override {}
    void clearCharacteristicList() override {}
    void stopConnectionTimer() override {}
    void enableToolbar() override {}
    void startQzvTimer() override {}
    void fillCharacteristicList() override {}
    void toggleEventMode() override {}
};

SilentView silent;
MainView* current = nullptr;

}  // namespace

void setMainView(MainView* view) { current = view; }

MainView& mainView() { return current ? *current : silent; }

}  // namespace acquisition
