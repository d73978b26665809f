// SPDX-License-Identifier: MIT
// Open on Qt: the file chooser and its filter, the path and product boxes
// (escaped text, a long path showing its end), and files dropped on the
// window. What a good or a bad image does to the window is the
// controller's, tested in tests/window.

#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>
#include <chrono>

#include "app/support/window_fixture.h"

using namespace tavrin;
using namespace tavrin::apptest;

namespace {

const QByteArray kFirstProduct = "ARC W3-1000";
const QByteArray kSecondProduct = "OTHER 2";

// The images differ only in their product, so the product box tells which of them the window
// holds.
QByteArray GoodImage(const QByteArray& product) {
    return BuildImage(product, {{0x08010000u, Pattern(300, 3)}});
}

}  // namespace

class OpenImageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, and a failure here skips
    // that test's body. The folder itself is made once, with the test object, and is shared by all
    // of them.
    void init() { QVERIFY(dir_.isValid()); }
    void goodImageFillsPathAndProductAndEnablesDownload();
    void controlBytesInPathAndProductShowEscaped();
    void chooserGetsOneZprFilterThenAllFiles();
    void longPathShowsItsEndAndTheWholeAsTooltip();
    void dropOpensOneFileOnlyWhileIdle_data();
    void dropOpensOneFileOnlyWhileIdle();

private:
    QTemporaryDir dir_;
};

void OpenImageTest::goodImageFillsPathAndProductAndEnablesDownload() {
    FakeRig rig;
    const Controls c = rig.controls();
    const QString path = WriteFile(dir_, "first.zpr", GoodImage(kFirstProduct));
    rig.user.chooseFiles({path});
    QTest::mouseClick(c.open, Qt::LeftButton);
    QCOMPARE(c.imagePath->text(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(c.product->text(), QString::fromLatin1(kFirstProduct));
    QVERIFY(c.download->isEnabled());
    QVERIFY(rig.user.messages().isEmpty());

    // A second image replaces the first everywhere.
    const QString second = WriteFile(dir_, "second.zpr", GoodImage(kSecondProduct));
    rig.user.chooseFiles({second});
    QTest::mouseClick(c.open, Qt::LeftButton);
    QCOMPARE(c.imagePath->text(), second);
    QCOMPARE(c.product->text(), QString::fromLatin1(kSecondProduct));

    // Its identity beside the Serial field, on two lines.
    auto* identity = rig.window->findChild<QLabel*>(QStringLiteral("IDC_IMAGE_IDENTITY"));
    QVERIFY(identity);
    const QStringList lines = identity->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    // The size expected is that of the whole file on disk, not of the 300-byte pattern in it. The
    // checksum's value is left unchecked; only its label is.
    QVERIFY2(lines[0].startsWith(QString::number(QFileInfo(second).size()) + QStringLiteral(" bytes · CRC-32 ")),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(QStringLiteral("way in: plain · ")) && lines[1].endsWith(QStringLiteral(" expected")),
             qPrintable(lines[1]));
}

// A product that would set a terminal's title and a right-to-left override
// that would show the rest reversed: the boxes show them as \xNN.
void OpenImageTest::controlBytesInPathAndProductShowEscaped() {
    FakeRig rig;
    const Controls c = rig.controls();
    // The product literal is split before "ab" because a \x escape takes every hex digit that
    // follows: unsplit, \xae would swallow the two letters. U+202E is the three UTF-8 bytes E2 80
    // AE, so it shows as three escapes, \xE2\x80\xAE, while printable characters such as "]0;pwn"
    // stay as they are.
    const QString path = WriteFile(dir_, QString::fromUtf8("img-\x1b[2J\u202Egpj.zpr"),
                                   GoodImage(QByteArray("\x1b]0;pwn\x07\xe2\x80\xae" "ab")));
    rig.user.chooseFiles({path});
    QTest::mouseClick(c.open, Qt::LeftButton);
    QCOMPARE(c.product->text(), QString::fromLatin1("\\x1B]0;pwn\\x07\\xE2\\x80\\xAEab"));
    QCOMPARE(c.imagePath->text(), dir_.path() + QString::fromLatin1("/img-\\x1B[2J\\xE2\\x80\\xAEgpj.zpr"));
    // Escaping is for display only: the image still loads from its real name and can be
    // downloaded.
    QVERIFY(c.download->isEnabled());
}

// No file is chosen here; the click only makes the window ask, and the filter it asked with is
// read back.
void OpenImageTest::chooserGetsOneZprFilterThenAllFiles() {
    FakeRig rig;
    QTest::mouseClick(rig.controls().open, Qt::LeftButton);
    const QStringList filters = rig.user.filters();
    QCOMPARE(filters.size(), 1);
    // Qt takes all filters in one string, parted by ";;", and a file dialog starts on the first,
    // so *.zpr has to come before *. Only the patterns are compared, which leaves the wording
    // before them free.
    const QStringList entries = filters.first().split(";;");
    QCOMPARE(entries.size(), 2);
    QVERIFY2(entries[0].endsWith("(*.zpr)"), qPrintable(entries[0]));
    QVERIFY2(entries[1].endsWith("(*)"), qPrintable(entries[1]));
}

void OpenImageTest::longPathShowsItsEndAndTheWholeAsTooltip() {
    FakeRig rig;
    const Controls c = rig.controls();
    QVERIFY(QDir(dir_.path()).mkpath("station 3/releases/2026-12/line four/final"));
    const QString path = WriteFile(dir_, "station 3/releases/2026-12/line four/final/panel-v2.zpr",
                                   GoodImage(kFirstProduct));
    rig.user.chooseFiles({path});
    QTest::mouseClick(c.open, Qt::LeftButton);
    QCOMPARE(c.imagePath->text(), path);
    QCOMPARE(c.imagePath->toolTip(), path);
    // Guards the checks below: if the path fitted the box, they would pass without any scrolling.
    QVERIFY2(c.imagePath->fontMetrics().horizontalAdvance(path) > c.imagePath->width(), "the path must not fit");
    // Painted, the box scrolls to its caret: at the end, inside the box.
    c.imagePath->grab();
    // The rectangle is in the box's own coordinates. In a box 300 pixels wide, the caret must
    // start beyond 150 and end by 300: a caret at the start of the text fails the first test, and
    // one at the end of unscrolled text fails the second.
    const QRect caret = c.imagePath->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(caret.left() > c.imagePath->width() / 2 && caret.right() <= c.imagePath->width(),
             qPrintable(QString::number(caret.left())));

    // The focus passing through the box leaves the end in view.
    c.imagePath->setFocus(Qt::TabFocusReason);
    c.download->setFocus(Qt::TabFocusReason);
    c.imagePath->grab();
    QVERIFY(c.imagePath->inputMethodQuery(Qt::ImCursorRectangle).toRect().right() <= c.imagePath->width());
}

// "taken" is whether the window accepts the drag as it enters, and "opens" whether the drop then
// loads the file. The two differ for two images and for a folder: these are local files, so they
// are accepted, then refused with a reason in the status line.
void OpenImageTest::dropOpensOneFileOnlyWhileIdle_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("opens");
    // What the status line then says (a part of it); empty: nothing.
    QTest::addColumn<QString>("said");
    QTest::newRow("one image") << "one" << true << true << "";
    QTest::newRow("one file of another name") << "other name" << true << true << "";
    QTest::newRow("two images") << "two" << true << false << "one image at a time";
    QTest::newRow("a folder") << "folder" << true << false << "is not a regular file";
    QTest::newRow("a web address") << "web" << false << false << "";
    // The text is the path of a good image, yet it must be ignored because it does not come as a
    // file URL.
    QTest::newRow("text, no file") << "text" << false << false << "";
    QTest::newRow("one image while a download runs") << "busy" << false << false << "";
}

void OpenImageTest::dropOpensOneFileOnlyWhileIdle() {
    using namespace std::chrono_literals;
    QFETCH(QString, kind);
    QFETCH(bool, taken);
    QFETCH(bool, opens);
    QFETCH(QString, said);
    FakeRig rig;
    const Controls c = rig.controls();
    QVERIFY(rig.window->acceptDrops());
    const QString first = WriteFile(dir_, "first.zpr", GoodImage(kFirstProduct));
    const QString dropped = WriteFile(dir_, kind == "other name" ? "second.bin" : "second.zpr",
                                      GoodImage(kSecondProduct));
    // What the path box must still show when the drop opens nothing: empty, except in the busy
    // row, where an image was opened first.
    QString shownBefore;
    if (kind == "busy") {
        rig.user.chooseFiles({first});
        QTest::mouseClick(c.open, Qt::LeftButton);
        shownBefore = first;
        // Held before the click, so that the download stops at a wait and is still running when
        // the drop comes. The 0 ms leaves the waiting to QTRY_VERIFY, which runs the event loop
        // between its tries.
        rig.clock->hold(true);
        QTest::mouseClick(c.download, Qt::LeftButton);
        QTRY_VERIFY(rig.clock->awaitHeldWait(0ms));
    }

    // The drag events keep only a pointer to this, so it has to outlive both of them.
    QMimeData data;
    if (kind == "two")
        data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(dropped)});
    else if (kind == "folder")
        data.setUrls({QUrl::fromLocalFile(dir_.path())});
    else if (kind == "web")
        data.setUrls({QUrl("https://example.com/second.zpr")});
    else if (kind == "text")
        data.setText(dropped);
    else
        data.setUrls({QUrl::fromLocalFile(dropped)});

    const QPoint middle = rig.window->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.window.get(), &enter);
    // Taken whenever idle and local files come: the window says why the
    // ones it does not open do not.
    QCOMPARE(enter.isAccepted(), taken);
    // Sent in every row, even after a refused enter, so the checks below also show that a refused
    // drag changes nothing.
    QDropEvent drop(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.window.get(), &drop);

    QCOMPARE(c.imagePath->text(), opens ? dropped : shownBefore);
    QCOMPARE(c.product->text(), opens ? QString::fromLatin1(kSecondProduct) : shownBefore.isEmpty()
                                                                                    ? QString()
                                                                                    : QString::fromLatin1(kFirstProduct));
    // Refusals belong in the status line; a drop must not raise a message box.
    QVERIFY(rig.user.messages().isEmpty());
    // The busy row is left out because the status line may then speak of the running download. In
    // the other rows an empty "said" demands an empty status line.
    if (kind != "busy") {
        QVERIFY2(said.isEmpty() ? c.status->text().isEmpty() : c.status->text().contains(said),
                 qPrintable(c.status->text()));
    }
    if (kind == "busy") {
        // The hold is lifted before the release, so that later waits are not held in their turn.
        // The window has to be idle again before the rig goes away, and 10 seconds allow for the
        // rest of the download.
        rig.clock->hold(false);
        rig.clock->release();
        QTRY_VERIFY_WITH_TIMEOUT(rig.window->controller().state() == WindowState::Idle, 10000);
        // The download sent the image it started with.
        QCOMPARE(c.imagePath->text(), first);
    }
}

QTEST_MAIN(OpenImageTest)
#include "open_image_test.moc"
