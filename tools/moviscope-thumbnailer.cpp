// Renders one frame of a movie to a PNG:
//   moviscope-thumbnailer [--frame N] [--size WxH | -s PIXELS] [--quality low|medium|high|best] IN.swf OUT.png
// Frame N is the picture after N frames of play from the start, scripts run, whether or not the
// main timeline stopped or ended on the way (frame 1: the first frame).
//   moviscope-thumbnailer --trace [--frame N] IN.swf [OUT.png]
// plays N frames (100 when not given) and writes what the movie's scripts traced to stdout.
// The quality defaults to high (anti-aliased edges, smoothed bitmaps), as a player control draws;
// low gives one sample per pixel.
//   --input EVENTS.json replays recorded mouse and key events (a list of {"type": "MouseMove",
// "pos": [x, y]}, MouseDown/MouseUp with "btn", KeyDown/KeyUp with "key", TextControl and
// TextInput for the focused text field, and "Wait", which lets one frame pass; positions in stage
// pixels): the events before the first Wait come after frame 1,
// those before the Nth Wait just before frame N. Also the freedesktop thumbnailer for .swf files
// (moviscope.thumbnailer).
// A movie that is not a whole Flash movie exits with 1 and says what is wrong with it.
#include "common/SWFFile.h"
#include "engine/display/Player.h"
#include "engine/render/Renderer.h"
#include "engine/swf/Movie.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

int Usage(const char* why)
{
    std::fprintf(stderr, "moviscope-thumbnailer: %s\n"
                         "usage: moviscope-thumbnailer [--frame N] [--size WxH | -s PIXELS] [--quality low|medium|high|best]\n"
                         "                             INPUT.swf OUTPUT.png\n"
                         "                             [--input EVENTS.json] INPUT.swf OUTPUT.png\n"
                         "       moviscope-thumbnailer --trace [--frame N] INPUT.swf [OUTPUT.png]\n", why);
    return 1;
}

bool ParsePositive(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(text);
    return value > 0;
}

// A key of the event list as the key code and character scripts see; 0 for keys we do not know.
void KeyOf(const QJsonValue& key, int& code, int& ascii)
{
    code = ascii = 0;
    if (key.isObject()) {
        // {"Numpad": "1"}: the keypad's digits
        const QString digit = key.toObject().value(QStringLiteral("Numpad")).toString();
        if (digit.size() == 1 && digit[0].isDigit()) {
            code = 96 + digit[0].digitValue();
            ascii = digit[0].unicode();
        }
        return;
    }
    const QString name = key.toString();
    static const struct { const char* name; int code; int ascii; } named[] = {
        {"Tab", 9, 9}, {"Escape", 27, 27}, {"Enter", 13, 13}, {"Return", 13, 13}, {"Backspace", 8, 8},
        {"Delete", 46, 127}, {"Space", 32, 32}, {"ArrowLeft", 37, 0}, {"ArrowRight", 39, 0}, {"ArrowUp", 38, 0},
        {"ArrowDown", 40, 0}, {"Left", 37, 0}, {"Right", 39, 0}, {"Up", 38, 0}, {"Down", 40, 0}, {"Home", 36, 0},
        {"End", 35, 0}, {"PageUp", 33, 0}, {"PageDown", 34, 0}, {"Insert", 45, 0}, {"Shift", 16, 0},
        {"Control", 17, 0}, {"Alt", 18, 0}};
    for (const auto& n : named)
        if (name == QLatin1String(n.name)) {
            code = n.code;
            ascii = n.ascii;
            return;
        }
    if (name.size() == 1 && name[0].unicode() < 128) {
        const char c = char(name[0].unicode());
        ascii = c;
        code = (c >= 'a' && c <= 'z') ? c - 32 : c;
    }
}

// The events of one Wait-separated group, handed to the player.
void Replay(swf::Player& player, const QJsonArray& events)
{
    for (const QJsonValue& v : events) {
        const QJsonObject e = v.toObject();
        const QString type = e.value(QStringLiteral("type")).toString();
        const QJsonArray pos = e.value(QStringLiteral("pos")).toArray();
        const double x = pos.size() == 2 ? pos[0].toDouble() : player.MouseX();
        const double y = pos.size() == 2 ? pos[1].toDouble() : player.MouseY();
        const bool left = e.value(QStringLiteral("btn")).toString(QStringLiteral("Left")) == QLatin1String("Left");
        int code = 0, ascii = 0;
        if (type == QLatin1String("MouseMove")) {
            player.MouseMove(x, y);
        } else if (type == QLatin1String("MouseDown") && left) {
            player.MouseDown(x, y);
        } else if (type == QLatin1String("MouseUp") && left) {
            player.MouseUp(x, y);
        } else if (type == QLatin1String("KeyDown") || type == QLatin1String("KeyUp")) {
            KeyOf(e.value(QStringLiteral("key")), code, ascii);
            if (code == 0)
                continue;
            if (type == QLatin1String("KeyDown"))
                player.KeyDown(code, ascii);
            else
                player.KeyUp(code, ascii);
        } else if (type == QLatin1String("TextControl")) {
            // editing commands to the focused text field (no clipboard here: copy, cut and paste do nothing)
            using C = swf::Player::TextCommand;
            static const struct { const char* name; C command; } commands[] = {
                {"MoveLeft", C::Left}, {"MoveRight", C::Right}, {"MoveLeftWord", C::WordLeft},
                {"MoveRightWord", C::WordRight}, {"MoveLeftLine", C::Home}, {"MoveRightLine", C::End},
                {"MoveLeftDocument", C::Home}, {"MoveRightDocument", C::End}, {"SelectLeft", C::SelectLeft},
                {"SelectRight", C::SelectRight}, {"SelectLeftLine", C::SelectHome}, {"SelectRightLine", C::SelectEnd},
                {"SelectAll", C::SelectAll}, {"Backspace", C::Backspace}, {"Delete", C::Delete}, {"Enter", C::Enter}};
            const QString name = e.value(QStringLiteral("code")).toString();
            for (const auto& c : commands)
                if (name == QLatin1String(c.name))
                    player.TextControl(c.command);
        } else if (type == QLatin1String("TextInput")) {
            player.ReplaceSelection(e.value(QStringLiteral("codepoint")).toString().toStdString());
        }
    }
}

// Largest picture we agree to write; keeps a typo from asking for gigabytes.
constexpr int kMaxSide = 8192;

} // namespace

int main(int argc, char** argv)
{
    int frame = 0, width = 0, height = 0, fit = 0;
    bool trace = false;
    swf::Quality quality = swf::Quality::High;
    std::string input, output, events;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--frame" && hasValue) {
            if (!ParsePositive(argv[++i], frame))
                return Usage("--frame needs a frame number from 1");
        } else if (a == "--size" && hasValue) {
            const std::string v = argv[++i];
            const size_t x = v.find('x');
            if (x == std::string::npos || !ParsePositive(v.substr(0, x), width) || !ParsePositive(v.substr(x + 1), height))
                return Usage("--size needs WIDTHxHEIGHT");
        } else if (a == "--quality" && hasValue) {
            const std::string v = argv[++i];
            if (v == "low")
                quality = swf::Quality::Low;
            else if (v == "medium")
                quality = swf::Quality::Medium;
            else if (v == "high")
                quality = swf::Quality::High;
            else if (v == "best")
                quality = swf::Quality::Best;
            else
                return Usage("--quality needs low, medium, high or best");
        } else if (a == "--input" && hasValue) {
            events = argv[++i];
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "-s" && hasValue) {
            if (!ParsePositive(argv[++i], fit))
                return Usage("-s needs a size in pixels");
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return Usage(("unknown option " + a).c_str());
        } else if (input.empty()) {
            input = a;
        } else if (output.empty()) {
            output = a;
        } else {
            return Usage("too many arguments");
        }
    }
    if (input.empty() || (output.empty() && !trace))
        return Usage("an input movie and an output picture are needed");
    if (width > kMaxSide || height > kMaxSide || fit > kMaxSide)
        return Usage("the picture size is too large");

    // A movie that is not whole gets no picture: a blank or half-drawn one would be kept by
    // file managers as if it were the movie's.
    const std::string problem = MovieProblem(std::filesystem::path(input));
    if (!problem.empty()) {
        std::fprintf(stderr, "moviscope-thumbnailer: %s\n", problem.c_str());
        return 1;
    }

    std::shared_ptr<const swf::MovieDefinition> movie;
    try {
        movie = swf::LoadMovie(std::filesystem::path(input));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "moviscope-thumbnailer: %s: %s\n", input.c_str(), e.what());
        return 1;
    }

    // Offscreen: the thumbnailer runs from file managers without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // The events, split at each Wait.
    std::vector<QJsonArray> groups(1);
    if (!events.empty()) {
        QFile file(QString::fromLocal8Bit(events.c_str()));
        if (!file.open(QIODevice::ReadOnly) || file.size() > 16 * 1024 * 1024) {
            std::fprintf(stderr, "moviscope-thumbnailer: cannot read %s\n", events.c_str());
            return 1;
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (!doc.isArray()) {
            std::fprintf(stderr, "moviscope-thumbnailer: %s: not a list of events (%s)\n", events.c_str(),
                         error.errorString().toLocal8Bit().constData());
            return 1;
        }
        for (const QJsonValue& v : doc.array()) {
            if (v.toObject().value(QStringLiteral("type")).toString() == QLatin1String("Wait"))
                groups.emplace_back();
            else
                groups.back().append(v);
        }
    }

    try {
        swf::Player player(movie);
        // LoadVars and loadVariables read files beside the movie
        std::error_code ec;
        player.Script().loadFolder = std::filesystem::absolute(std::filesystem::path(input), ec).parent_path().string();
        if (trace) {
            // the constructor already played frame 1: what its scripts traced comes first
            for (const std::string& line : player.TraceOutput())
                std::printf("%s\n", line.c_str());
            player.SetTraceSink([](const std::string& line) { std::printf("%s\n", line.c_str()); });
        }
        const int total = player.TotalFrames();
        if (frame == 0)
            frame = trace ? 100 : std::max(1, int(std::lround(total * 0.618)));
        // The constructor played frame 1; time goes on past the main timeline's end.
        Replay(player, groups[0]);
        for (int i = 1; i < frame; ++i) {
            if (size_t(i) < groups.size())
                Replay(player, groups[i]);
            player.Advance(true);
        }
        std::fflush(stdout);
        if (output.empty())
            return 0;

        const double stageW = (movie->stage.xMax - movie->stage.xMin) / 20.0;
        const double stageH = (movie->stage.yMax - movie->stage.yMin) / 20.0;
        if (width == 0) {
            width = std::max(1, int(std::lround(stageW)));
            height = std::max(1, int(std::lround(stageH)));
            if (fit > 0) {
                // The larger side becomes PIXELS, the other keeps the stage's proportions.
                const double scale = double(fit) / std::max(width, height);
                width = std::max(1, int(std::lround(width * scale)));
                height = std::max(1, int(std::lround(height * scale)));
            }
            width = std::min(width, kMaxSide);
            height = std::min(height, kMaxSide);
        }
        swf::RenderOptions options;
        options.scale = swf::ScaleMode::ShowAll;
        options.quality = quality;
        const QImage image = swf::RenderFrameImage(player, QSize(width, height), options);
        if (image.isNull() || !image.convertToFormat(QImage::Format_RGB32).save(QString::fromLocal8Bit(output.c_str()), "PNG")) {
            std::fprintf(stderr, "moviscope-thumbnailer: cannot write %s\n", output.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "moviscope-thumbnailer: %s: %s\n", input.c_str(), e.what());
        return 1;
    }
    return 0;
}
