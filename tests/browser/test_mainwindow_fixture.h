// A main window created in a temporary program folder, with errors collected instead of shown.
#pragma once

#include "browser/Globals.h"
#include "browser/MainFrm.h"
#include "browser/options/Settings.h"
#include "platform/vcl/ErrorReport.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Each test gets a new temporary program folder, default settings and error messages collected in
// errors; a test must call Create() before using window or A().
class MainWindowTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QStringList errors;
    TErrorSink oldSink;
    std::unique_ptr<TMoviscope_Main> window;

    QString IniPath() const { return dir.path() + "/Moviscope.Ini"; }

    void SetUp() override
    {
        AppDir = dir.path() + "/";
        ConfigDir.clear();
        Settings = TSettings{};
        // The returned sink is kept and put back in TearDown.
        oldSink = SetErrorSink([this](const QString& t) { errors << t; });
    }
    void TearDown() override
    {
        // The window is destroyed before the sink is restored, so messages raised during
        // destruction still land in errors.
        window.reset();
        SetErrorSink(oldSink);
    }
    void Create(bool show = true)
    {
        window = std::make_unique<TMoviscope_Main>();
        if (show)
            Show();
    }
    void Show()
    {
        window->show();
        // Delivers the pending show events before the test inspects the window.
        QApplication::processEvents();
    }
    void WriteIni(const QByteArray& bytes)
    {
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // On a missing name this records a failure but still returns nullptr, so callers assert before
    // dereferencing.
    QAction* A(const char* name)
    {
        QAction* a = window->Action(QString::fromUtf8(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
};
