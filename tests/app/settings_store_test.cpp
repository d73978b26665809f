// SPDX-License-Identifier: MIT
// The window's settings on a real file: ~/.config/tavrin/tavrin.conf under
// an XDG_CONFIG_HOME of the test's own, set before Qt reads it.

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/qt_settings_store.h"
#include "window/remembered_window.h"

using namespace tavrin;

class SettingsStoreTest : public QObject {
    Q_OBJECT
public:
    explicit SettingsStoreTest(QString config) : config_(std::move(config)) {}

private slots:
    void rememberedWindowSurvivesARestart();
    void otherSectionsAreLeftAlone();
    void handEditedListReadsAsItsText();

private:
    QString configFile() const { return config_ + QStringLiteral("/tavrin/tavrin.conf"); }
    QByteArray fileText() const {
        QFile file(configFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString config_;
};

void SettingsStoreTest::rememberedWindowSurvivesARestart() {
    const RememberedWindow remembered{"/dev/serial/by-id/usb-FTDI_A1-if00-port0",
                                      "/home/op/fw, old; \"v2\"/\xe6\x96\x87\xe4\xbb\xb6 #1=x.zpr", "/home/op/fw, old",
                                      WindowPlace{{-1200, 40, 420, 260}, true}};
    {
        QtSettingsStore store;
        QCOMPARE(store.fileName(), configFile());
        QCOMPARE(LoadRememberedWindow(store), RememberedWindow());  // the first start
        SaveRememberedWindow(store, remembered);
    }
    QVERIFY2(fileText().startsWith("[window]\n"), fileText().constData());
    QtSettingsStore store;  // the next run
    QCOMPARE(LoadRememberedWindow(store), remembered);
}

// Another part of the program keeps its own section in the same file.
void SettingsStoreTest::otherSectionsAreLeftAlone() {
    const QByteArray history = "[history]\nstation=line 3\nenabled=true\ndb=postgresql://op@db.local/tavrin\n";
    {
        QFile file(configFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(history);
    }
    {
        QtSettingsStore store;
        store.setValue("port", "COM5");
        QVERIFY(store.sync());
    }
    // QSettings writes a section's keys sorted: the same lines, maybe in another order.
    const QByteArray text = fileText();
    const qsizetype start = text.indexOf("[history]\n");
    QVERIFY2(start >= 0, text.constData());
    QList<QByteArray> kept = text.mid(start).split('\n');
    kept = kept.mid(0, kept.indexOf(QByteArray()));
    QList<QByteArray> written = history.split('\n');
    written.removeAll(QByteArray());
    std::sort(kept.begin(), kept.end());
    std::sort(written.begin(), written.end());
    QCOMPARE(kept, written);
    QCOMPARE(QtSettingsStore().value("port"), std::optional<std::string>("COM5"));
}

void SettingsStoreTest::handEditedListReadsAsItsText() {
    {
        QFile file(configFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[window]\nfolder=/home/op/a,b\n");
    }
    QCOMPARE(QtSettingsStore().value("folder"), std::optional<std::string>("/home/op/a,b"));
    QCOMPARE(QtSettingsStore().value("image"), std::nullopt);
}

int main(int argc, char** argv) {
    // Where the user's settings live is read once, at the first QSettings:
    // the test's own folder is named before anything in Qt starts.
    QTemporaryDir config;
    if (!config.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QDir(config.path()).mkpath(QStringLiteral("tavrin"));
    QCoreApplication app(argc, argv);
    SettingsStoreTest test(config.path());
    return QTest::qExec(&test, argc, argv);
}

#include "settings_store_test.moc"
