// SPDX-License-Identifier: MIT
// Takes the README's picture of the window (scripts/screenshot runs it on an
// X server with a window manager): an image loaded and a download part-way
// through its blocks, the time left in the bar. Behind the window are a fake
// port and virtual time, so nothing is sent anywhere. The picture is the
// frame as the screen shows it, the window manager's title bar included.
//   app_window_screenshot FILE.png

#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <atomic>
#include <cstdio>

#include "app/support/window_fixture.h"
#include "app/tavrin_app.h"

using namespace tavrin;
using namespace tavrin::apptest;
using namespace std::chrono_literals;

namespace {

// Counts the blocks the run reports sent.
class BlocksSent final : public RunObserver {
public:
    void started(const RunStart&) override {}
    void statusText(const std::string&) override {}
    void progress(const RunProgress& progress) override {
        if (progress.cause == ProgressCause::Bytes && progress.phaseSent > 0) ++blocks_;
    }
    void ended(const RunEnd&) override {}
    int blocks() const { return blocks_.load(); }

private:
    std::atomic<int> blocks_{0};
};

}  // namespace

int main(int argc, char** argv) {
    tavrin::CtavrinApp app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    FakeRig rig;
    const Controls c = rig.controls();
    rig.window->show();
    // Placed and decorated by the window manager: the frame is larger than the window.
    if (!QTest::qWaitForWindowExposed(rig.window.get()) ||
        !QTest::qWaitFor([&] { return rig.window->windowHandle()->frameMargins().top() > 0; }, 5000)) {
        std::fprintf(stderr, "%s: the window was not shown with a frame (no window manager?)\n", argv[0]);
        return 1;
    }

    // 98 blocks; stopped when 40 of them are out.
    rig.user.chooseFiles(
        {WriteFile(dir, "vorta-m2-1.4.zpr", BuildImage("VORTA M2", {{0x08010000u, Pattern(97 * 1024 + 500, 1)}}))});
    QTest::mouseClick(c.open, Qt::LeftButton);
    BlocksSent sent;
    rig.window->controller().session().AddObserver(sent);
    rig.clock->hold(true);
    QTest::mouseClick(c.download, Qt::LeftButton);
    const bool reached = QTest::qWaitFor(
        [&] {
            if (!rig.clock->awaitHeldWait(0ms))
                return false;
            if (sent.blocks() == 40)
                return true;
            rig.clock->release();
            return false;
        },
        10000);
    if (!reached) {
        std::fprintf(stderr, "%s: the download did not get to its 40th block\n", argv[0]);
        return 1;
    }
    rig.time.advance(50ms);
    QTest::qWait(1000);  // the bar's text redrawn, everything painted

    const QRect frame = rig.window->windowHandle()->frameGeometry();
    const QPixmap picture = rig.window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    std::printf("%s: %dx%d, \"%s\"\n", argv[1], picture.width(), picture.height(),
                qPrintable(c.progress->text()));
    return 0;
}
