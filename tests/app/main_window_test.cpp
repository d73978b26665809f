// SPDX-License-Identifier: MIT
// The main window as it opens: controls, their places, texts, identifiers,
// tab order and focus; the port list, which the wheel does not change; the
// About box; closing while idle, which Esc never does.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QWheelEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <map>
#include <string>

#include "app/dialog_units.h"
#include "app/image_filter.h"
#include "app/resource_ids.h"
#include "app/support/window_fixture.h"
#include "tavrin_version.h"

using namespace tavrin;
using namespace tavrin::apptest;

namespace {
// Checks the window as it is built and while it is idle, mostly by finding widgets through their
// object names and comparing place, text and focus with the dialog template. The conversions of
// dialog units and file filters are called directly with tables of values; the other tests each
// build their own FakeRig, so no window state passes between them. Expected geometry is worked out
// from the window's own font, which keeps it independent of the fonts installed. Tests that read
// the focused widget first show the window and wait until it is active.
const char* const kAdapterById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
}  // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each row
// added there, so renaming one means renaming both.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void dialogUnitsRoundLikeTheDialogMapping_data();
    void dialogUnitsRoundLikeTheDialogMapping();
    void controlsSitAtTheirDialogUnitPlaces_data();
    void controlsSitAtTheirDialogUnitPlaces();
    void layoutKeepsItsProportionsWithABiggerFont();
    void windowGrowsButNeverShrinksBelowItsTemplate();
    void startsIdleWithCaptionTextsAndIcon();
    void tabOrderAndTabStopsFollowTheTemplate();
    void focusStartsOnSerialAndTabSkipsTheDisabledDownload();
    void portListMergesMachinePortsSortedWithFirstSelected_data();
    void portListMergesMachinePortsSortedWithFirstSelected();
    void typedTextIsAPortWhenItNamesOne_data();
    void typedTextIsAPortWhenItNamesOne();
    void enterInThePortFieldAddsNoItem();
    void imageFilterBecomesQtFilter_data();
    void imageFilterBecomesQtFilter();
    void aboutBoxOpensFromF1AndTheContextMenu();
    void idleWindowClosesOnEveryCloseRequest_data();
    void idleWindowClosesOnEveryCloseRequest();
    void escClosesNothing_data();
    void escClosesNothing();
    void wheelOverTheClosedPortListChangesNothing();
};

void MainWindowTest::dialogUnitsRoundLikeTheDialogMapping_data() {
    QTest::addColumn<int>("charWidth");
    QTest::addColumn<int>("charHeight");
    // One count is converted along both axes: across, a unit is a quarter of the character width,
    // down, an eighth of its height. With 6 by 13 characters, 295 units give 295 * 6 / 4 = 442.5
    // and 295 * 13 / 8 = 479.375, each then rounded to the nearest pixel.
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("pixelsX");
    QTest::addColumn<int>("pixelsY");
    QTest::newRow("classic 96 dpi font") << 6 << 13 << 295 << 443 << 479;  // 442.5 -> 443, 479.4 -> 479
    QTest::newRow("half rounds up") << 6 << 12 << 2 << 3 << 3;
    QTest::newRow("below half rounds down") << 7 << 13 << 1 << 2 << 2;     // 1.75, 1.625
    QTest::newRow("zero") << 6 << 13 << 0 << 0 << 0;
    QTest::newRow("200 percent") << 12 << 26 << 135 << 405 << 439;       // 438.75 -> 439
}

void MainWindowTest::dialogUnitsRoundLikeTheDialogMapping() {
    QFETCH(int, charWidth);
    QFETCH(int, charHeight);
    QFETCH(int, units);
    const DialogBaseUnits base{charWidth, charHeight};
    // QTEST compares with the current row's column of the given name, so the strings here must
    // match the addColumn calls.
    QTEST(DialogUnitsToPixelsX(base, units), "pixelsX");
    QTEST(DialogUnitsToPixelsY(base, units), "pixelsY");
}

void MainWindowTest::controlsSitAtTheirDialogUnitPlaces_data() {
    QTest::addColumn<QString>("name");
    // Each rectangle is x, y, width and height, not two corners. Several parts share a right edge
    // at unit 268: Open (236 + 32), the identity (142 + 126), the bar's word (228 + 40) and the
    // text lines (22 + 246). A change to one of them has to keep x plus width the same.
    QTest::addColumn<QRect>("dialogUnits");
    QTest::addColumn<QString>("className");
    QTest::newRow("port list") << "IDC_PORT" << QRect(20, 13, 84, 94) << "QComboBox";
    QTest::newRow("product") << "IDC_PRODUCT" << QRect(111, 12, 102, 15) << "QLineEdit";
    QTest::newRow("image path") << "IDC_IMAGE_PATH" << QRect(20, 35, 194, 16) << "QLineEdit";
    QTest::newRow("open") << "IDC_OPEN" << QRect(236, 34, 32, 16) << "QPushButton";
    QTest::newRow("serial's label") << "IDC_SERIAL_LABEL" << QRect(20, 58, 26, 10) << "QLabel";
    QTest::newRow("serial") << "IDC_SERIAL" << QRect(48, 56, 90, 15) << "QLineEdit";
    QTest::newRow("image's identity") << "IDC_IMAGE_IDENTITY" << QRect(142, 55, 126, 18) << "QLabel";
    QTest::newRow("progress") << "IDC_PROGRESS" << QRect(19, 76, 205, 17) << "QProgressBar";
    QTest::newRow("the bar's word") << "IDC_BAR_WORD" << QRect(228, 79, 40, 11) << "QLabel";
    QTest::newRow("previous unit's heading") << "IDC_VERDICT_HEADING" << QRect(22, 95, 246, 8) << "QLabel";
    // The text lines are stacked tightly: the heading ends at 95 + 8 = 103 where this one starts,
    // this one ends at 119, the verdict runs from 120 to 129 and the buttons start at 131. Making
    // one taller means moving those below it.
    QTest::newRow("status") << "IDC_STATIC" << QRect(22, 103, 246, 16) << "QLabel";
    QTest::newRow("verdict") << "IDC_VERDICT" << QRect(22, 120, 246, 9) << "QLabel";
    QTest::newRow("download") << "IDC_DOWNLOAD" << QRect(19, 131, 57, 20) << "QPushButton";
    QTest::newRow("test") << "IDC_TEST" << QRect(84, 131, 59, 20) << "QPushButton";
    QTest::newRow("quit") << "IDCANCEL" << QRect(150, 131, 59, 20) << "QPushButton";
}

void MainWindowTest::controlsSitAtTheirDialogUnitPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, dialogUnits);
    QFETCH(QString, className);
    FakeRig rig;
    auto* control = rig.window->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    // The meta-object names the most derived class that carries Q_OBJECT, so a control replaced by
    // a subclass with its own macro fails here even if it behaves the same.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    const DialogBaseUnits base = BaseUnitsOf(rig.window->font());
    const QRect expected = DialogRect(base, dialogUnits.x(), dialogUnits.y(), dialogUnits.width(), dialogUnits.height());
    QCOMPARE(control->pos(), expected.topLeft());
    QCOMPARE(control->width(), expected.width());
    if (name == QLatin1String("IDC_PORT")) {
        // The template's height includes the drop-down list: the field is
        // shorter, the list fills the rest.
        QVERIFY(control->height() < expected.height());
        // The cast is valid because the class name was compared above, and a failed QCOMPARE
        // leaves the function before this point.
        QVERIFY(static_cast<QComboBox*>(control)->maxVisibleItems() >= 3);
    } else {
        QCOMPARE(control->height(), expected.height());
    }
    QCOMPARE(rig.window->size(), DialogRect(base, 0, 0, 295, 169).size());
}

void MainWindowTest::layoutKeepsItsProportionsWithABiggerFont() {
    FakeRig small;
    const QFont original = QApplication::font();
    QFont font = original;
    font.setPointSizeF(font.pointSizeF() * 2);
    // The layout is computed from the font the window has when it is built.
    QApplication::setFont(font);
    FakeRig rebuilt;
    // Restored before the first check, because a failing check returns at once and would leave the
    // doubled font to the tests that follow.
    QApplication::setFont(original);

    const double widthRatio = double(rebuilt.window->width()) / small.window->width();
    const double heightRatio = double(rebuilt.window->height()) / small.window->height();
    // Twice the point size need not give exactly twice the pixel metrics, so a ratio above 1.6 is
    // enough to show that the window grew with the font.
    QVERIFY2(widthRatio > 1.6 && heightRatio > 1.6, qPrintable(QString::number(widthRatio)));
    for (const char* name : {"IDC_OPEN", "IDC_PROGRESS", "IDCANCEL", "IDC_PRODUCT"}) {
        const QWidget* a = small.window->findChild<QWidget*>(name);
        const QWidget* b = rebuilt.window->findChild<QWidget*>(name);
        // Every edge stays at the same fraction of the window.
        QVERIFY2(qAbs(double(a->x()) / small.window->width() - double(b->x()) / rebuilt.window->width()) < 0.02, name);
        // Open's top, for example, is at 34 of 169 units, about 0.20 of the height with either
        // font; the 0.02 leaves room for rounding to whole pixels.
        QVERIFY2(qAbs(double(a->y()) / small.window->height() - double(b->y()) / rebuilt.window->height()) < 0.02, name);
        QVERIFY2(qAbs(double(a->width()) / small.window->width() - double(b->width()) / rebuilt.window->width()) < 0.02,
                 name);
    }
}

void MainWindowTest::windowGrowsButNeverShrinksBelowItsTemplate() {
    FakeRig rig;
    const QSize templateSize = DialogRect(BaseUnitsOf(rig.window->font()), 0, 0, 295, 169).size();
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    // Half the size is less than the window may have, so the request has to end at the template's
    // size and not at the one asked for.
    rig.window->resize(templateSize / 2);
    QCOMPARE(rig.window->size(), templateSize);
    const QPushButton* quit = rig.controls().quit;
    QVERIFY(rig.window->rect().contains(quit->geometry()));
    // The room a larger window gives goes to the path, the bar and the status
    // line (also in height); Open and the bar's word keep to the right edge,
    // the verdict's line and the buttons to the bottom.
    const auto named = [&](const char* name) { return rig.window->findChild<QWidget*>(name)->geometry(); };
    const char* const parts[] = {"IDC_IMAGE_PATH", "IDC_OPEN", "IDC_PROGRESS", "IDC_BAR_WORD", "IDC_STATIC",
                                 "IDC_VERDICT", "IDCANCEL", "IDC_PORT"};
    // Keyed by std::string so that a lookup compares the text; with const char* keys two equal
    // literals at different addresses would be different entries.
    std::map<std::string, QRect> before;
    for (const char* name : parts) before[name] = named(name);
    rig.window->resize(templateSize * 2);
    QCOMPARE(rig.window->size(), templateSize * 2);
    // Going from one template size to two adds exactly one template size, so this is both the
    // growth of the stretching parts and the shift of the moving ones.
    const QSize extra = templateSize;
    QCOMPARE(named("IDC_IMAGE_PATH").width(), before["IDC_IMAGE_PATH"].width() + extra.width());
    QCOMPARE(named("IDC_OPEN"), before["IDC_OPEN"].translated(extra.width(), 0));
    QCOMPARE(named("IDC_PROGRESS").width(), before["IDC_PROGRESS"].width() + extra.width());
    QCOMPARE(named("IDC_BAR_WORD"), before["IDC_BAR_WORD"].translated(extra.width(), 0));
    QCOMPARE(named("IDC_STATIC").size(), before["IDC_STATIC"].size() + extra);
    // Only the top is compared, as the verdict's line has to move down with the bottom edge while
    // its width is left open.
    QCOMPARE(named("IDC_VERDICT").top(), before["IDC_VERDICT"].top() + extra.height());
    QCOMPARE(named("IDCANCEL"), before["IDCANCEL"].translated(0, extra.height()));
    QCOMPARE(named("IDC_PORT"), before["IDC_PORT"]);
    // The status line grows down by as much as the verdict moves, so the gaps must survive; a part
    // that grew without its neighbour moving would overlap it.
    QVERIFY(named("IDC_STATIC").bottom() < named("IDC_VERDICT").top());
    QVERIFY(named("IDC_VERDICT").bottom() < named("IDCANCEL").top());
    // Back to its own size, every part is where the layout puts it.
    rig.window->resize(templateSize);
    // Returning to the exact first geometry shows that a resize leaves no remainder behind, as
    // adding up differences from one size to the next could.
    for (const char* name : parts) QCOMPARE(named(name), before[name]);
}

void MainWindowTest::startsIdleWithCaptionTextsAndIcon() {
    FakeRig rig;
    const Controls c = rig.controls();
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("tavrin v1.2.0.0"));
    QCOMPARE(rig.window->objectName(), QStringLiteral("IDD_MAIN"));
    QVERIFY(!rig.window->windowIcon().isNull());
    QVERIFY(rig.window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(rig.window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(c.download->text(), QStringLiteral("Download"));
    QVERIFY(!c.download->isEnabled());
    QCOMPARE(c.test->text(), QStringLiteral("Test"));
    QCOMPARE(c.quit->text(), QStringLiteral("Quit"));
    QCOMPARE(c.open->text(), QStringLiteral("Open"));
    QVERIFY(c.status->text().isEmpty());
    QVERIFY(c.imagePath->text().isEmpty() && c.imagePath->isReadOnly());
    QVERIFY(c.product->text().isEmpty() && c.product->isReadOnly());
    QVERIFY(c.serial->text().isEmpty() && !c.serial->isReadOnly() && c.serial->isEnabled());
    QCOMPARE(c.serial->accessibleName(), QStringLiteral("Serial"));
    QVERIFY(c.verdict->text().isEmpty());
    // The window has not been shown here, so isVisible() would be false for every child and prove
    // nothing; isHidden() tells whether the label itself was hidden.
    QVERIFY(rig.window->findChild<QLabel*>("IDC_VERDICT_HEADING")->isHidden());
    QVERIFY(c.port->isEditable() && c.port->isEnabled());
    QCOMPARE(c.progress->value(), 0);
    QVERIFY(!c.progress->isTextVisible());
    // No push button is the default, so Enter never presses a button the focus is not on.
    for (QPushButton* b : {c.download, c.test, c.quit, c.open})
        QVERIFY(!b->isDefault() && !b->autoDefault());
}

void MainWindowTest::tabOrderAndTabStopsFollowTheTemplate() {
    FakeRig rig;
    // The reading order: the top row, the path row, the serial, the buttons.
    const QStringList order{"IDC_PORT",   "IDC_PRODUCT",  "IDC_IMAGE_PATH", "IDC_OPEN",
                            "IDC_SERIAL", "IDC_DOWNLOAD", "IDC_TEST",       "IDCANCEL"};
    QStringList chain;
    QWidget* w = rig.window->findChild<QWidget*>("IDC_PORT");
    // The focus chain is a ring that also holds labels and the inner parts of controls, so only
    // the wanted names are collected, each once. The limit of 100 steps ends the walk when a name
    // is not in the ring at all; the comparison below then fails instead of the loop running on.
    for (int guard = 0; guard < 100 && chain.size() < order.size(); ++guard, w = w->nextInFocusChain()) {
        if (order.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
    }
    QCOMPARE(chain, order);
    // Widgets are in the chain whatever their focus policy, so the right order alone does not show
    // that Tab stops at them.
    for (const QString& name : order)
        QVERIFY2(rig.window->findChild<QWidget*>(name)->focusPolicy() & Qt::TabFocus, qPrintable(name));
    for (const char* name : {"IDC_PROGRESS", "IDC_STATIC", "IDC_VERDICT", "IDC_VERDICT_HEADING"})
        QVERIFY2(!(rig.window->findChild<QWidget*>(name)->focusPolicy() & Qt::TabFocus), name);
}

void MainWindowTest::focusStartsOnSerialAndTabSkipsTheDisabledDownload() {
    FakeRig rig;
    const Controls c = rig.controls();
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    // Never Quit (an Enter at launch would close the window), nor Download:
    // the serial field, where a scanner types.
    QCOMPARE(QApplication::focusWidget(), c.serial);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Download follows Serial in the tab order but is disabled while no image is loaded, so Tab
    // passes over it to Test.
    QCOMPARE(QApplication::focusWidget(), c.test);
}

void MainWindowTest::portListMergesMachinePortsSortedWithFirstSelected_data() {
    QTest::addColumn<QStringList>("machine");
    QTest::addColumn<QStringList>("items");
    QStringList com;
    // The fixed names are numbered from 1 and their devices from 0: COM1 is /dev/ttyS0 and COM8 is
    // /dev/ttyS7.
    for (int i = 1; i <= 8; ++i)
        com << QStringLiteral("COM%1 (/dev/ttyS%2)").arg(i).arg(i - 1);
    QTest::newRow("no adapters") << QStringList{} << com;
    // COM3 comes from the machine as well as from the fixed eight and must be listed once, with
    // its usual label. The adapters are given in the wrong order on purpose: ttyACM0 has to come
    // before ttyUSB0.
    QTest::newRow("adapters sort before COM, duplicates once")
        << QStringList{"/dev/ttyUSB0", "COM3", "/dev/ttyACM0"} << (QStringList{"/dev/ttyACM0", "/dev/ttyUSB0"} + com);
}

void MainWindowTest::portListMergesMachinePortsSortedWithFirstSelected() {
    QFETCH(QStringList, machine);
    QFETCH(QStringList, items);
    // The lambda holds its own copy of the names, so the rig can ask for the ports at any time
    // during the test.
    FakeRig rig([machine] {
        std::vector<PortInfo> ports;
        for (const QString& name : machine)
            ports.push_back({name.toStdString(), DevicePathForPortName(name.toStdString()), {}, {}});
        return ports;
    });
    QComboBox* list = rig.controls().port;
    QStringList shown;
    // For an editable combo box itemText() reads the edit role, so the display role is asked for
    // by name to get the label that the list draws.
    for (int i = 0; i < list->count(); ++i)
        shown << list->itemData(i, Qt::DisplayRole).toString();
    QCOMPARE(shown, items);
    QCOMPARE(list->currentIndex(), 0);
    // The port is the label's part before the first blank: "COM1 (/dev/ttyS0)" gives COM1, while
    // "/dev/ttyACM0" has no blank and is taken whole.
    QCOMPARE(rig.window->selectedPort(), std::optional<std::string>(items.first().section(' ', 0, 0).toStdString()));
}

void MainWindowTest::typedTextIsAPortWhenItNamesOne_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("port");  // empty: no port
    QTest::newRow("an item's name") << "COM3" << "COM3";
    QTest::newRow("an item's label") << "COM3 (/dev/ttyS2)" << "COM3";
    // The fixed list ends at COM8, so COM9 has the form of a port name but names no item.
    QTest::newRow("no such item") << "COM9" << "";
    QTest::newRow("part of an item") << "COM" << "";
    QTest::newRow("other case") << "com3" << "COM3";
    QTest::newRow("empty field") << "" << "";
    QTest::newRow("an adapter's label") << QString::fromUtf8("/dev/ttyUSB0 \u2014 FT232R USB UART") << "/dev/ttyUSB0";
    QTest::newRow("an adapter's by-id path") << QString::fromLatin1(kAdapterById) << "/dev/ttyUSB0";
    // A path outside the list counts when it exists, and /dev/null is there on the systems that
    // have these device names. The two rows below are the limits: an absolute path to nothing, and
    // a name that would exist only if it were looked up under /dev.
    QTest::newRow("a device path that exists") << "/dev/null" << "/dev/null";
    QTest::newRow("a path to nothing") << "/dev/tavrin-no-such-port" << "";
    QTest::newRow("a relative path") << "null" << "";
}

void MainWindowTest::typedTextIsAPortWhenItNamesOne() {
    QFETCH(QString, typed);
    QFETCH(QString, port);
    FakeRig rig([] {
        return std::vector<PortInfo>{{"/dev/ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART", "", kAdapterById}};
    });
    QComboBox* list = rig.controls().port;
    // The adapter sorts first, so index 1 is COM1, a port that no row expects. A selection still
    // taken from the old index instead of from the text would therefore fail in every row.
    list->setCurrentIndex(1);  // another port was picked before the typing
    list->lineEdit()->selectAll();
    // The keyboard of the test types ASCII only.
    if (typed.toLatin1() == typed.toUtf8())
        QTest::keyClicks(list->lineEdit(), typed);
    else
        list->setEditText(typed);
    // Typing an empty string sends no key at all, so the selected text is removed with Backspace
    // to leave the field really empty.
    if (typed.isEmpty())
        QTest::keyClick(list->lineEdit(), Qt::Key_Backspace);
    const std::optional<std::string> selected = rig.window->selectedPort();
    if (port.isEmpty())
        QVERIFY2(!selected, selected ? selected->c_str() : "");
    else
        QCOMPARE(selected, std::optional<std::string>(port.toStdString()));
}

void MainWindowTest::enterInThePortFieldAddsNoItem() {
    FakeRig rig;
    QComboBox* list = rig.controls().port;
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), "COM9");
    // By default an editable QComboBox adds the typed text as a new item on Return. The list must
    // keep its eight fixed ports, and COM9 must not be found in it.
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    QCOMPARE(list->count(), 8);
    QCOMPARE(list->findText("COM9"), -1);
}

void MainWindowTest::imageFilterBecomesQtFilter_data() {
    // The classic form is a run of description and pattern fields, each closed by a bar, with
    // semicolons between patterns. Qt wants the patterns in parentheses with blanks between them,
    // and ";;" between the entries.
    QTest::addColumn<QString>("classic");
    QTest::addColumn<QString>("qt");
    // Each pattern shows once: the descriptions end in their patterns.
    QTest::newRow("the program's filter") << QString::fromLatin1(ids::kImageFilterText)
                                            << "Firmware images (*.zpr);;All files (*)";
    // The semicolon that ends each pattern field leaves an empty pattern, which must not reach the
    // result, and "*.*" becomes "*", since for Qt the former would demand a dot in the name.
    QTest::newRow("the old bare patterns") << "(*.zpr)|*.zpr;|(*.*)|*.*;|" << "(*.zpr);;(*)";
    QTest::newRow("several patterns") << "Images|*.zpr;*.bin|" << "Images (*.zpr *.bin)";
    QTest::newRow("description ending in its patterns")
        << "Images (*.zpr *.bin)|*.zpr;*.bin|" << "Images (*.zpr *.bin)";
    QTest::newRow("description ending in its patterns as Qt takes them") << "All files (*)|*.*|" << "All files (*)";
    // Parentheses alone do not count as patterns: only when their content matches the entry's own
    // patterns are those left out, so here "(*.zpr)" is still added.
    QTest::newRow("description ending in other words in parentheses")
        << "Images (old)|*.zpr|" << "Images (old) (*.zpr)";
    QTest::newRow("no trailing bar") << "Images|*.zpr" << "Images (*.zpr)";
    // "Odd" has no pattern field after it and so makes no entry; the complete pair before it
    // stays.
    QTest::newRow("unpaired description dropped") << "Images|*.zpr|Odd|" << "Images (*.zpr)";
    QTest::newRow("empty") << "" << "";
}

void MainWindowTest::imageFilterBecomesQtFilter() {
    QFETCH(QString, classic);
    QTEST(QtFileFilter(classic), "qt");
}

void MainWindowTest::aboutBoxOpensFromF1AndTheContextMenu() {
    FakeRig rig;
    auto* about = rig.window->findChild<QAction*>("IDM_ABOUTBOX");
    QVERIFY(about);
    QCOMPARE(about->text(), QStringLiteral("&About tavrin..."));
    QCOMPARE(about->shortcut(), QKeySequence(Qt::Key_F1));
    // Both ways to the box hang on this list: F1 works while the action belongs to the window, and
    // with ActionsContextMenu Qt builds the context menu from the widget's own actions.
    QVERIFY(rig.window->actions().contains(about));
    QCOMPARE(rig.window->contextMenuPolicy(), Qt::ActionsContextMenu);

    rig.window->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    QString caption, text, okText;
    bool okIsDefault = false;
    QSize size;
    // Queued before the key press, because F1 does not return until the modal box is closed; the
    // timer fires inside the box's own event loop. It only records what it sees, and the checks
    // run after the box is gone. If no box came up, the strings stay empty and the caption check
    // fails.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        caption = box->windowTitle();
        size = box->size();
        if (auto* label = box->findChild<QLabel*>("IDC_ABOUT_TEXT"))
            text = label->text();
        if (auto* ok = box->findChild<QPushButton*>("IDOK")) {
            okText = ok->text();
            okIsDefault = ok->isDefault();
            // This click is what ends the box and lets the key press below return, so it comes
            // after everything has been read.
            ok->click();
        }
    });
    QTest::keyClick(rig.window.get(), Qt::Key_F1);
    QCOMPARE(caption, QStringLiteral("About tavrin"));
    // The version the caption and --version show.
    QCOMPARE(text, QStringLiteral("tavrin, Version ") + QString::fromLatin1(kVersion));
    QCOMPARE(okText, QStringLiteral("OK"));
    QVERIFY(okIsDefault);
    QCOMPARE(size, DialogRect(BaseUnitsOf(rig.window->font()), 0, 0, 170, 62).size());
    QVERIFY(!QApplication::activeModalWidget());
}

void MainWindowTest::idleWindowClosesOnEveryCloseRequest_data() {
    QTest::addColumn<QString>("request");
    QTest::newRow("Quit") << "quit";
    QTest::newRow("window manager") << "close";
}

void MainWindowTest::idleWindowClosesOnEveryCloseRequest() {
    QFETCH(QString, request);
    FakeRig rig;
    const Controls c = rig.controls();
    rig.window->show();
    // The window has to be on screen first: one that was never shown is not visible either, and
    // the final check would pass without any closing.
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    if (request == "quit") {
        QTest::mouseClick(c.quit, Qt::LeftButton);
    } else {
        rig.window->close();
    }
    QVERIFY(!rig.window->isVisible());
}

void MainWindowTest::escClosesNothing_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("idle, on the Serial field") << "serial";
    QTest::newRow("in the port field") << "port";
    QTest::newRow("a second Esc after a box") << "box";
}

// Esc closes no main window (a second Esc after a box would end the
// program): it says nothing and beeps nothing. Quit still closes it.
void MainWindowTest::escClosesNothing() {
    QFETCH(QString, where);
    FakeRig rig;
    const Controls c = rig.controls();
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    if (where == "port") {
        c.port->setFocus();
        QTRY_VERIFY(c.port->hasFocus());
    } else if (where == "box") {
        // A start refused with no port names: its real box, answered by Esc.
        rig.user.useRealMessageBoxes();
        c.port->setEditText(QString());
        bool answered = false;
        // The call to OnBnClickedTest below blocks while its box is open, so the key is sent from
        // the box's event loop. A failed QTRY_VERIFY returns only from this lambda; "answered"
        // then stays false and makes the test itself fail.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
            answered = true;
        });
        rig.window->OnBnClickedTest();
        QVERIFY(answered);
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }
    // Where the keys go once the window is active again (the offscreen
    // platform may not say so): the window's focus.
    QTRY_VERIFY(rig.window->focusWidget());
    QWidget* focus = rig.window->focusWidget();
    QVERIFY(where != "port" || focus == c.port);
    const QString status = c.status->text();
    // Both presses go to the widget noted above, so the second one arrives as a key held or struck
    // twice would, even if the first had moved the focus.
    QTest::keyClick(focus, Qt::Key_Escape);
    QTest::keyClick(focus, Qt::Key_Escape);
    QTest::qWait(50);
    QVERIFY(rig.window->isVisible());
    QCOMPARE(c.status->text(), status);
    QCOMPARE(rig.user.beeps(), 0);
    // Closing with Quit at the end shows that the window could be closed all along, so it was the
    // Esc key that was refused.
    QTest::mouseClick(c.quit, Qt::LeftButton);
    QVERIFY(!rig.window->isVisible());
}

// The wheel over the closed port list, on the field or the arrow, changes no
// port; the same turns do step a list that does not refuse them.
void MainWindowTest::wheelOverTheClosedPortListChangesNothing() {
    FakeRig rig;
    const Controls c = rig.controls();
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    // An index in the middle leaves room to step both up and down, so a turn in either direction
    // would show.
    c.port->setCurrentIndex(2);
    const QString before = c.port->currentText();
    // A plain combo box with the same items gets the same events as a counter-check: without it,
    // malformed wheel events would also change nothing and the test would pass for the wrong
    // reason.
    QComboBox plain;
    for (int i = 0; i < c.port->count(); ++i) plain.addItem(c.port->itemText(i));
    plain.setCurrentIndex(2);
    auto turn = [](QWidget* over, int delta) {
        const QPointF at(over->width() / 2.0, over->height() / 2.0);
        QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
    };
    // 120 is one notch of a wheel, negative towards the user. The turns are uneven so that they do
    // not cancel out: the plain list goes from 2 to 3, 4, 3, 2 and ends at 1.
    for (const int delta : {-120, -120, 120, 120, 120}) {
        turn(c.port, delta);
        // The line edit covers the field of an editable combo box and gets the wheel there first;
        // an event it ignores passes on to the combo box, so both ways in are tried.
        turn(c.port->lineEdit(), delta);
        turn(&plain, delta);
    }
    QCOMPARE(c.port->currentIndex(), 2);
    QCOMPARE(c.port->currentText(), before);
    QCOMPARE(rig.window->selectedPort(), std::optional<std::string>(before.toStdString()));
    QVERIFY2(plain.currentIndex() != 2, "the test's wheel turns step no list");
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
