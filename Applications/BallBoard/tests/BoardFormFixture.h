#pragma once

// A display station with its pictures for the board's window tests: the fixture's database and
// settings, picture folders of generated pictures (a colour per folder), a free board port, its own
// runtime folder (the single-copy lock and the local link live there) and scripted boxes.

#include "BoardFixture.h"

#include <testsupport/Patience.h>
#include <ui/MsgBox.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>

// The wait is scaled for a sanitizer build: a board there, beside a full test run, can take longer
// than five seconds to take in a text and write its log row.
inline bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    const qint64 limit = testsupport::scaled(std::chrono::milliseconds(ms)).count();
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Pictures as a theme holds them: PNG data under ".gif" names, each a distinct colour per folder.
inline void writePictures(const std::filesystem::path &folder, QColor colour)
{
    std::filesystem::create_directories(folder);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    for (int n = 1; n <= 80; ++n)
        image.save(QString::fromStdString((folder / (std::to_string(n) + ".gif")).string()), "PNG");
}

class BoardFormFixture : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        // The single-copy lock and the local link live in the runtime folder: one of its own per test.
        if (const char *saved = std::getenv("XDG_RUNTIME_DIR"))
            m_savedRuntime = saved;
        setenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit().constData(), 1);
        const std::filesystem::path root = m_pictures.path().toStdString();
        writePictures(root / "Primary", Qt::white);
        writePictures(root / "Secondary", Qt::red);
        writePictures(root / "X", Qt::gray);
        writePictures(root / "Last", Qt::blue);
        writePictures(root / "Splash", Qt::yellow);
        writePictures(root / "Final", Qt::green);
        port = testsupport::freeTcpPort();
        std::string folders = "[File Location]\n";
        for (const char *key : {"Primary", "Secondary", "X", "Last", "Splash", "Final"})
            folders += std::string(key) + "Path=" + (root / key).string() + "/\n";
        writeIni("BoardMessagePort=" + std::to_string(port) + "\n" + folders);
        addStation(kAddress, "MAIN");
        db.exec("INSERT INTO keno_game_config (GameLocation, BallsDrawnPerGame, BallDrawDelaySecs) VALUES ('MAIN', 20, 0)");
        platform::setEventPump([] { QCoreApplication::processEvents(); });
    }
    void TearDown() override
    {
        platform::setEventPump({});
        if (m_savedRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", m_savedRuntime.c_str(), 1);
        BoardFixture::TearDown();
    }
    static QRgb colourOf(const QLabel *label) { return label->pixmap().toImage().pixel(0, 0); }
    // The station's picture folders, one per use, named as the settings name them.
    std::filesystem::path pictureFolder(const char *use) const { return std::filesystem::path(m_pictures.path().toStdString()) / use; }

    platform::ScriptedUi script;
    int port = 0;

private:
    QTemporaryDir m_pictures;
    QTemporaryDir m_runtime;
    std::string m_savedRuntime;
};
