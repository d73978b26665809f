// SPDX-License-Identifier: MIT
// "文件出错" on a real screen of a system without a CJK font: run under
// scripts/without-cjk-fonts (an X server of its own, no CJK font in view), by
// the real application object, through Open and the real message box. The
// message's glyphs must come from the font the program carries, and what the
// screen shows must not be a row of missing-glyph boxes.

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

#include "app/application_fonts.h"
#include "app/support/window_fixture.h"
#include "app/tavrin_app.h"

using namespace tavrin;
using namespace tavrin::apptest;

namespace {

const QString kFileError = QString::fromUtf8("文件出错");

// The label's pixels as the X server has them.
QImage OnScreen(QWidget* widget) {
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    return widget->screen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_Grayscale8);
}

// The ink of an image (pixels well off its corner's background), cut into
// pieces at the columns without ink, each piece cropped to its own ink.
QList<QImage> InkPieces(const QImage& image) {
    const int background = qGray(image.pixel(0, 0));
    auto ink = [&](int x, int y) { return qAbs(qGray(image.pixel(x, y)) - background) > 64; };
    auto inkInColumn = [&](int x) {
        for (int y = 0; y < image.height(); ++y)
            if (ink(x, y))
                return true;
        return false;
    };
    QList<QImage> pieces;
    for (int x = 0; x < image.width();) {
        if (!inkInColumn(x)) {
            ++x;
            continue;
        }
        int end = x;
        while (end < image.width() && inkInColumn(end))
            ++end;
        int top = image.height(), bottom = -1;
        for (int cx = x; cx < end; ++cx)
            for (int y = 0; y < image.height(); ++y)
                if (ink(cx, y)) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
        QImage piece(end - x, bottom - top + 1, QImage::Format_Mono);
        for (int py = 0; py < piece.height(); ++py)
            for (int px = 0; px < piece.width(); ++px)
                piece.setPixel(px, py, ink(x + px, top + py) ? 1 : 0);
        pieces << piece;
        x = end;
    }
    return pieces;
}

}  // namespace

class MessageGlyphsOnScreen : public QObject {
    Q_OBJECT
private slots:
    void noMachineFontHasTheGlyphs();
    void fileErrorShowsItsGlyphs();
};

void MessageGlyphsOnScreen::noMachineFontHasTheGlyphs() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (const QString& family : QFontDatabase::families()) {
        if (family == QLatin1String(kTextFontFamily))
            continue;
        QFont font(family);
        font.setStyleStrategy(QFont::NoFontMerging);
        const QFontMetrics metrics(font);
        for (const QChar c : kFileError)
            QVERIFY2(!metrics.inFontUcs4(c.unicode()), qPrintable(family + " has " + QString(c)));
    }
}

void MessageGlyphsOnScreen::fileErrorShowsItsGlyphs() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray image = BuildImage("PLAIN", {{0x08010000u, Pattern(300, 3)}});
    image[image.size() - 1] = char(image[image.size() - 1] ^ 0x01);  // a wrong checksum
    FakeRig rig;
    rig.user.chooseFiles({WriteFile(dir, "damaged.zpr", image)});
    rig.user.useRealMessageBoxes();
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));

    QString text, families;
    QList<quint32> glyphs;
    QImage shown;
    QImage boxes;
    rig.user.onMessage([&](const QString&) {
        QTimer::singleShot(0, [&] {
            QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label && QTest::qWaitForWindowExposed(box)) {
                text = label->text();
                // The glyphs Qt picks for the label's text in the label's font.
                QTextLayout layout(text, label->font());
                layout.beginLayout();
                layout.createLine();
                layout.endLayout();
                for (const QGlyphRun& run : layout.glyphRuns()) {
                    families += run.rawFont().familyName() + QLatin1Char(' ');
                    glyphs += run.glyphIndexes();
                }
                QTest::qWait(300);  // painted and on the X server
                shown = OnScreen(label);
                shown.save(QStringLiteral("message_glyphs.png"));

                // The same text beside it in the machine's font alone, as it
                // looks without the program's font: missing-glyph boxes.
                QLabel fontless(text);
                QFont font = label->font();
                font.setFamilies({font.families().first()});
                font.setStyleStrategy(QFont::NoFontMerging);
                fontless.setFont(font);
                fontless.resize(label->size());
                fontless.show();
                if (QTest::qWaitForWindowExposed(&fontless)) {
                    QTest::qWait(300);
                    boxes = OnScreen(&fontless);
                    boxes.save(QStringLiteral("message_glyphs_fontless.png"));
                }
            }
            box->button(QMessageBox::Ok)->click();
        });
    });
    QTest::mouseClick(rig.controls().open, Qt::LeftButton);
    QCOMPARE(rig.user.messages(), QStringList{kFileError});
    QCOMPARE(text, kFileError);

    QCOMPARE(glyphs.size(), kFileError.size());
    QVERIFY2(!glyphs.contains(0), qPrintable(families));  // glyph 0 is the missing glyph
    QVERIFY2(families.contains(QLatin1String(kTextFontFamily)), qPrintable(families));

    // On the screen: ink in pieces that are not all alike (a row of boxes
    // is), and not what the machine's font alone draws.
    const QList<QImage> pieces = InkPieces(shown);
    QVERIFY2(pieces.size() >= 2, qPrintable(QString::number(pieces.size())));
    QVERIFY(!std::all_of(pieces.begin(), pieces.end(), [&](const QImage& p) { return p == pieces.first(); }));
    QCOMPARE(boxes.size(), shown.size());
    QVERIFY(!InkPieces(boxes).isEmpty());
    int ink = 0, differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const bool here = qGray(shown.pixel(x, y)) < 128, there = qGray(boxes.pixel(x, y)) < 128;
            ink += here ? 1 : 0;
            differing += here != there ? 1 : 0;
        }
    }
    QVERIFY2(differing * 4 > ink, qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(ink)));
}

int main(int argc, char** argv) {
    // The real application object: it is what makes the program's font known.
    CtavrinApp app(argc, argv);
    MessageGlyphsOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "message_glyphs_on_screen.moc"
