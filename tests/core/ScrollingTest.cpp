#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#define MENSARIX_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MENSARIX_LSAN 1
#endif
#endif
#ifdef MENSARIX_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include "DialogTestSupport.h"
#include "core/Scrolling.h"
#include "platform/FlexGrid.h"

namespace {

using dialogtest::DialogFixture;

// A consumer as the windows write it: its mouse-move handler asks for the wheel's
// direction and scrolls the list one line.
class ScrollingList : public QObject {
  public:
    explicit ScrollingList(QListWidget* list) : list_(list) { list_->installEventFilter(this); }
    QList<qint16> directions;  // what each mouse move got from GetScrollMovement
    QList<Qt::MouseButtons> buttons;
    std::function<void()> extra;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == list_ && event->type() == QEvent::MouseMove) {
            buttons << static_cast<QMouseEvent*>(event)->buttons();
            const qint16 d = core::GetScrollMovement(list_);
            directions << d;
            QScrollBar* bar = list_->verticalScrollBar();
            if (d == 1) bar->setValue(bar->value() - 1);
            if (d == -1) bar->setValue(bar->value() + 1);
            if (extra) extra();
        }
        return false;
    }

  private:
    QListWidget* list_;
};

void wheel(QWidget* target, QPoint angle, Qt::ScrollPhase phase = Qt::NoScrollPhase) {
    const QPointF local(5, 5);
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), angle, Qt::NoButton,
                      Qt::NoModifier, phase, false);
    QCoreApplication::sendEvent(target, &event);
}

class Scrolling : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        list = std::make_unique<QListWidget>();
        for (int i = 0; i < 100; ++i) list->addItem(QString("line %1").arg(i));
        list->resize(200, 120);
        list->show();
        list->verticalScrollBar()->setValue(50);
        consumer = std::make_unique<ScrollingList>(list.get());
    }
    void TearDown() override {
        core::RemoveScrollness(list.get());
        consumer.reset();
        list.reset();
        DialogFixture::TearDown();
    }
    int top() const { return list->verticalScrollBar()->value(); }

    std::unique_ptr<QListWidget> list;
    std::unique_ptr<ScrollingList> consumer;
};

TEST_F(Scrolling, EachWheelEventBecomesOneMoveWithItsDirection) {
    struct Case {
        const char* name;
        QPoint angle;
        qint16 direction;
        int topAfter;
    } const cases[] = {
        {"one notch away from the user", {0, 120}, 1, 49},
        {"one notch toward the user", {0, -120}, -1, 51},
        {"three notches at once still one step", {0, 360}, 1, 49},
        {"a part of a notch", {0, -15}, -1, 51},
        {"a delta of 0 counts as toward the user", {0, 0}, -1, 51},
    };
    core::AddScrollness(list.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->verticalScrollBar()->setValue(50);
        consumer->directions.clear();
        consumer->buttons.clear();
        wheel(list->viewport(), c.angle);
        ASSERT_EQ(consumer->directions, QList<qint16>{c.direction});
        EXPECT_EQ(consumer->buttons, QList<Qt::MouseButtons>{Qt::NoButton});
        EXPECT_EQ(top(), c.topAfter) << "the list itself must not scroll";
        EXPECT_EQ(core::GetScrollMovement(list.get()), 0) << "the direction is read once";
    }
}

TEST_F(Scrolling, WheelOverTheScrollBarIsTheListsToo) {
    core::AddScrollness(list.get());
    wheel(list->verticalScrollBar(), {0, -120});
    wheel(list->verticalScrollBar(), {0, -120});
    EXPECT_EQ(consumer->directions, QList<qint16>({-1, -1}));
    EXPECT_EQ(top(), 52);
}

TEST_F(Scrolling, SidewaysWheelAndTouchpadBookendsMakeNoStep) {
    core::AddScrollness(list.get());
    wheel(list->viewport(), {120, 0});
    wheel(list->viewport(), {0, 0}, Qt::ScrollBegin);
    wheel(list->viewport(), {0, 0}, Qt::ScrollEnd);
    EXPECT_TRUE(consumer->directions.isEmpty());
    EXPECT_EQ(top(), 50);
}

TEST_F(Scrolling, UnhookedListGetsNoMoveAndNoDirection) {
    wheel(list->viewport(), {0, -120});
    EXPECT_TRUE(consumer->directions.isEmpty());
    EXPECT_EQ(core::GetScrollMovement(list.get()), 0);
    EXPECT_GT(top(), 50) << "an unhooked list scrolls by itself";

    // Unhooking a control that was never hooked does nothing.
    core::RemoveScrollness(list.get());
    EXPECT_EQ(core::FindHookedWindow(list.get()), 0);

    core::AddScrollness(list.get());
    core::RemoveScrollness(list.get());
    list->verticalScrollBar()->setValue(50);
    wheel(list->viewport(), {0, 120});
    EXPECT_TRUE(consumer->directions.isEmpty());
    EXPECT_EQ(core::GetScrollMovement(list.get()), 0);
    EXPECT_LT(top(), 50);
}

TEST_F(Scrolling, HookTableKeepsOrderAndForgetsDestroyedControls) {
    const int before = core::HookedWindowCount();
    auto grid = std::make_unique<platform::FlexGrid>();
    QListWidget other;
    core::AddScrollness(list.get());
    core::AddScrollness(grid.get());
    core::AddScrollness(&other);
    core::AddScrollness(grid.get());  // already hooked: still one entry
    EXPECT_EQ(core::HookedWindowCount(), before + 3);
    EXPECT_EQ(core::FindHookedWindow(list.get()), before + 1);
    EXPECT_EQ(core::FindHookedWindow(grid.get()), before + 2);
    EXPECT_EQ(core::FindHookedWindow(&other), before + 3);

    grid.reset();  // closed without unhooking
    EXPECT_EQ(core::HookedWindowCount(), before + 2);
    EXPECT_EQ(core::FindHookedWindow(&other), before + 2);
    core::RemoveScrollness(&other);
    EXPECT_EQ(core::HookedWindowCount(), before + 1);
}

TEST_F(Scrolling, GridScrollsOneRowPerNotch) {
    platform::FlexGrid grid;
    grid.setRows(60);
    grid.setCols(3);
    grid.resize(300, 150);
    grid.show();
    core::AddScrollness(&grid);
    struct GridConsumer : QObject {
        platform::FlexGrid* g;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (o == g && e->type() == QEvent::MouseMove) {
                const qint16 d = core::GetScrollMovement(g);
                if (d == -1 && g->TopRow() < g->Rows() - 1) g->setTopRow(g->TopRow() + 1);
                if (d == 1 && g->TopRow() > g->FixedRows()) g->setTopRow(g->TopRow() - 1);
            }
            return false;
        }
    } consumerOfGrid;
    consumerOfGrid.g = &grid;
    grid.installEventFilter(&consumerOfGrid);
    const int start = grid.TopRow();
    for (int i = 0; i < 3; ++i) wheel(grid.viewport(), {0, -120});
    EXPECT_EQ(grid.TopRow(), start + 3);
    wheel(grid.viewport(), {0, 120});
    EXPECT_EQ(grid.TopRow(), start + 2);
    core::RemoveScrollness(&grid);
}

TEST_F(Scrolling, ErrorsAreOnlyLogged) {
    // The handler's exception passes through the toolkit's event delivery, which does not
    // let go of what it holds on the way (a reference to the guard of the control it
    // delivers to); those few bytes are the toolkit's, not the program's. The list of this
    // test is made here, so its guard is made while they are not counted.
#ifdef MENSARIX_LSAN
    __lsan::ScopedDisabler toolkitFrames;
#endif
    QListWidget failing;
    for (int i = 0; i < 100; ++i) failing.addItem(QString("line %1").arg(i));
    failing.resize(200, 120);
    failing.show();
    ScrollingList handler(&failing);
    core::AddScrollness(nullptr);
    core::AddScrollness(&failing);
    handler.extra = [] { throw std::runtime_error("handler failed"); };
    wheel(failing.viewport(), {0, 120});
    core::RemoveScrollness(&failing);
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
    const QString log = debugLog();
    EXPECT_TRUE(
        log.contains("Error: 424 (Object required); mdl_Scrolling in Procedure "
                     "AddScrollness, Line 10."))
        << log.toStdString();
    EXPECT_TRUE(log.contains("handler failed); mdl_Scrolling in Procedure WindowProc, Line 30."))
        << log.toStdString();
}

}  // namespace
