// SPDX-License-Identifier: MIT
// The font the program carries for its Chinese texts: it loads from the
// program's resources, becomes a fallback of the application font, and has
// a glyph for every character outside ASCII in the texts the window can show
// (the string literals of app/, engine/, protocol/, image/ and serial/), so a
// new text with a new character fails here until scripts/make-font-subset
// has run again.

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QSet>
#include <QtTest>

#include "app/application_fonts.h"

using namespace tavrin;

namespace {

// The characters outside ASCII in a C++ source's string and character
// literals (raw strings too); comments do not count.
QSet<uint> LiteralCharacters(const QString& source) {
    enum class In { Code, LineComment, BlockComment, Literal, RawLiteral };
    const QList<uint> text = source.toUcs4();
    QSet<uint> found;
    In in = In::Code;
    uint quote = 0;
    QList<uint> rawEnd;  // ")delimiter\""
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uint c = text[i];
        const uint next = i + 1 < text.size() ? text[i + 1] : 0;
        switch (in) {
            case In::Code:
                if (c == '/' && next == '/') {
                    in = In::LineComment;
                } else if (c == '/' && next == '*') {
                    in = In::BlockComment;
                    ++i;
                } else if (c == 'R' && next == '"') {
                    rawEnd = {')'};
                    for (i += 2; i < text.size() && text[i] != '('; ++i)
                        rawEnd << text[i];
                    rawEnd << '"';
                    in = In::RawLiteral;
                } else if (c == '"' || (c == '\'' && !(i > 0 && QChar::isLetterOrNumber(text[i - 1])))) {
                    quote = c;  // a quote after a digit is a digit separator
                    in = In::Literal;
                }
                break;
            case In::LineComment:
                if (c == '\n')
                    in = In::Code;
                break;
            case In::BlockComment:
                if (c == '*' && next == '/') {
                    in = In::Code;
                    ++i;
                }
                break;
            case In::Literal:
                if (c == '\\')
                    ++i;
                else if (c == quote || c == '\n')
                    in = In::Code;
                else if (c > 0x7F)
                    found << c;
                break;
            case In::RawLiteral:
                if (text.mid(i, rawEnd.size()) == rawEnd) {
                    i += rawEnd.size() - 1;
                    in = In::Code;
                } else if (c > 0x7F) {
                    found << c;
                }
                break;
        }
    }
    return found;
}

QString Text(const QSet<uint>& characters) {
    QList<uint> sorted(characters.begin(), characters.end());
    std::sort(sorted.begin(), sorted.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(sorted.constData()), sorted.size());
}

}  // namespace

class ProgramFontTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(UseTheProgramsFont()); }
    void literalCharactersAreThoseOfStringsNotComments_data();
    void literalCharactersAreThoseOfStringsNotComments();
    void fontIsAFallbackOfTheApplicationFont();
    void fontHasAGlyphForEveryCharacterOfTheProgramsTexts();
};

void ProgramFontTest::literalCharactersAreThoseOfStringsNotComments_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("characters");
    QTest::newRow("a text") << R"(const char* t = "文件出错";)" << "件出文错";
    QTest::newRow("comments") << "// 文件\n/* 出错 */ int x = 1;" << "";
    QTest::newRow("escaped quote") << R"(f("a\"错"); // 文)" << "错";
    QTest::newRow("comment mark in a text") << R"(f("//出"); g('/'); /* 件 */)" << "出";
    QTest::newRow("raw text") << "f(R\"x(\"文\" )\" 件)x\"); // 出" << "件文";
    QTest::newRow("digit separator") << "int n = 1'000; f(\"出\"); // '文'" << "出";
}

void ProgramFontTest::literalCharactersAreThoseOfStringsNotComments() {
    QFETCH(QString, source);
    QFETCH(QString, characters);
    QCOMPARE(Text(LiteralCharacters(source)), characters);
}

void ProgramFontTest::fontIsAFallbackOfTheApplicationFont() {
    QVERIFY(QFontDatabase::families().contains(QLatin1String(kTextFontFamily)));
    const QStringList families = QApplication::font().families();
    QVERIFY2(families.size() >= 2, qPrintable(families.join(", ")));
    QCOMPARE(families.last(), QLatin1String(kTextFontFamily));
}

void ProgramFontTest::fontHasAGlyphForEveryCharacterOfTheProgramsTexts() {
    QFile file(QStringLiteral(":/tavrin/fonts/tavrin-cjk.otf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QRawFont font(file.readAll(), 16);
    QVERIFY(font.isValid());
    QCOMPARE(font.familyName(), QLatin1String(kTextFontFamily));

    QSet<uint> needed;
    QStringList files;
    for (const char* folder : {"app", "window", "engine", "protocol", "image", "serial"}) {
        QDirIterator it(QStringLiteral(TAVRIN_SOURCE_DIR "/") + QLatin1String(folder), {"*.h", "*.cpp"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile source(it.next());
            QVERIFY(source.open(QIODevice::ReadOnly));
            needed |= LiteralCharacters(QString::fromUtf8(source.readAll()));
            files << source.fileName();
        }
    }
    QVERIFY2(files.size() > 20, qPrintable(files.join(", ")));
    // The file error's text is among them: the scan sees the program's texts.
    for (const uint c : QString::fromUtf8("文件出错").toUcs4())
        QVERIFY(needed.contains(c));

    QSet<uint> missing;
    for (const uint c : needed) {
        if (!font.supportsCharacter(c))
            missing << c;
    }
    QVERIFY2(missing.isEmpty(), qPrintable("no glyph for \"" + Text(missing) + "\": run scripts/make-font-subset"));
}

QTEST_MAIN(ProgramFontTest)
#include "program_font_test.moc"
