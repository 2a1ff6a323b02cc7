#include "engine/render/TextRender.h"

#include "engine/render/Paint.h"
#include "engine/display/Player.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>

#include <cmath>
#include <map>

namespace swf {

namespace {

// Text fields keep their text two pixels in from each side.
constexpr double Gutter = 40;
// Caps that keep a hostile text from costing without end.
constexpr size_t MaxGlyphsPerText = 200000;
constexpr size_t MaxFieldCharacters = 100000;
constexpr int MaxFieldLines = 2000;
// Past this many records a text's curves stay whole, so a hostile font cannot multiply its outlines.
constexpr size_t MaxCutRecords = 2000000;
// Largest distance, in twips, of a device glyph's curve piece from its chord.
constexpr double GlyphTolerance = 0.5;
// The same for an embedded font's glyphs, which players draw as if exact: the renderer's own cut
// leaves all its error inside a round, shaving single pixels off small letters.
constexpr double EmbeddedGlyphTolerance = 0.1;

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// Twips to the shape's units, rounded.
int32_t ToShapeUnits(double twips)
{
    return static_cast<int32_t>(std::lround(std::clamp(twips * TextShapeUnitsPerTwip, -1e9, 1e9)));
}

Point Round(QPointF p) { return {ToShapeUnits(p.x()), ToShapeUnits(p.y())}; }

// Writes shape records from outlines given in twips (or mapped to twips). Points are rounded to
// whole shape units as absolute positions, so contours that close keep closing.
class ShapeMaker {
public:
    uint32_t Fill(Rgba color)
    {
        const uint32_t key = uint32_t(color.r) << 24 | uint32_t(color.g) << 16 | uint32_t(color.b) << 8 | color.a;
        auto it = FFills.find(key);
        if (it != FFills.end())
            return it->second;
        FillStyle f;
        f.color = color;
        FShape.styles.fills.push_back(f);
        const uint32_t index = static_cast<uint32_t>(FShape.styles.fills.size());
        FFills.emplace(key, index);
        return index;
    }
    void Rectangle(double x0, double y0, double x1, double y1, uint32_t fill)
    {
        if (x1 <= x0 || y1 <= y0)
            return;
        Start(Round({x0, y0}), 0, fill);
        Line(Round({x1, y0}));
        Line(Round({x1, y1}));
        Line(Round({x0, y1}));
        Line(Round({x0, y0}));
    }
    // A closed polygon in twips.
    void Polygon(const std::vector<QPointF>& points, uint32_t fill)
    {
        if (points.size() < 3)
            return;
        Start(Round(points.front()), 0, fill);
        for (size_t i = 1; i < points.size(); ++i)
            Line(Round(points[i]));
        Line(Round(points.front()));
    }
    // A glyph's records (font units) placed by m; its own fill sides pick the fill.
    void Glyph(const Shape& glyph, const QTransform& m, uint32_t fill)
    {
        int32_t gx = 0, gy = 0;
        Start(Round(m.map(QPointF(0, 0))), 0, 0);
        for (const ShapeRecord& rec : glyph.records) {
            if (rec.kind == ShapeRecord::Kind::StyleChange) {
                ShapeRecord change;
                if (rec.hasMove) {
                    gx = rec.moveX;
                    gy = rec.moveY;
                    const Point p = Round(m.map(QPointF(gx, gy)));
                    change.hasMove = true;
                    change.moveX = p.x;
                    change.moveY = p.y;
                    FPen = p;
                }
                change.hasFill0 = rec.hasFill0;
                change.fill0 = rec.hasFill0 && rec.fill0 ? fill : 0;
                change.hasFill1 = rec.hasFill1;
                change.fill1 = rec.hasFill1 && rec.fill1 ? fill : 0;
                if (change.hasMove || change.hasFill0 || change.hasFill1)
                    FShape.records.push_back(change);
                continue;
            }
            if (rec.kind == ShapeRecord::Kind::StraightEdge) {
                gx += rec.dx;
                gy += rec.dy;
                Line(Round(m.map(QPointF(gx, gy))));
            } else {
                const QPointF from = m.map(QPointF(gx, gy));
                const int32_t cx = gx + rec.dx, cy = gy + rec.dy;
                gx = cx + rec.anchorDx;
                gy = cy + rec.anchorDy;
                CurvePieces(from, m.map(QPointF(cx, cy)), m.map(QPointF(gx, gy)), EmbeddedGlyphTolerance);
            }
        }
    }
    // A filled path in twips (device font outlines), filled non-zero.
    void Path(const QPainterPath& path, uint32_t fill)
    {
        QPointF start, last;
        bool open = false;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.isMoveTo()) {
                if (open && last != start)
                    Line(Round(start));
                Start(Round(e), 0, fill);
                start = last = e;
                open = true;
            } else if (e.isLineTo()) {
                Line(Round(e));
                last = e;
            } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
                const QPointF c1 = e, c2 = path.elementAt(i + 1), to = path.elementAt(i + 2);
                // The outline's own quadratic (stored as a cubic), cut into pieces that each stay
                // within a fraction of a pixel of their chord: players draw glyph outlines as if
                // exact, where the few chords of a pixel-sized curve shave round tops and bowls.
                CurvePieces(last, (3 * (c1 + c2) - (last + to)) / 4, to, GlyphTolerance);
                last = to;
                i += 2;
            }
        }
        if (open && last != start)
            Line(Round(start));
    }
    // A quadratic curve in twips as curve pieces that each stray at most `tolerance` twips from
    // their chords, so the renderer draws each piece as its chord at any ordinary scale.
    void CurvePieces(QPointF from, QPointF control, QPointF to, double tolerance)
    {
        const QPointF bend = from - 2 * control + to;
        const double pieces = std::ceil(std::sqrt(std::hypot(bend.x(), bend.y()) / (4 * tolerance)));
        const int n = FShape.records.size() > MaxCutRecords ? 1 : pieces >= 1 && pieces <= 64 ? int(pieces) : pieces > 64 ? 64 : 1;
        for (int k = 1; k <= n; ++k) {
            const double t0 = double(k - 1) / n, t1 = double(k) / n, w1 = 1 - t1;
            // the piece's control point: its start plus half its span along the start's tangent
            const QPointF start = (1 - t0) * (1 - t0) * from + 2 * (1 - t0) * t0 * control + t0 * t0 * to;
            const QPointF tangent = 2 * ((1 - t0) * (control - from) + t0 * (to - control));
            const QPointF end = w1 * w1 * from + 2 * w1 * t1 * control + t1 * t1 * to;
            Curve(Round(start + tangent * (t1 - t0) / 2), Round(k == n ? to : end));
        }
    }
    // A fill of its own: what it covers is not cut out where it crosses others of its colour.
    uint32_t SeparateFill(Rgba color)
    {
        FillStyle f;
        f.color = color;
        FShape.styles.fills.push_back(f);
        return static_cast<uint32_t>(FShape.styles.fills.size());
    }
    size_t Records() const { return FShape.records.size(); }
    Shape Take() { return std::move(FShape); }

private:
    void Start(Point p, uint32_t fill0, uint32_t fill1)
    {
        ShapeRecord change;
        change.hasMove = true;
        change.moveX = p.x;
        change.moveY = p.y;
        change.hasFill0 = change.hasFill1 = change.hasLine = true;
        change.fill0 = fill0;
        change.fill1 = fill1;
        FShape.records.push_back(change);
        FPen = p;
    }
    void Line(Point to)
    {
        ShapeRecord e;
        e.kind = ShapeRecord::Kind::StraightEdge;
        e.dx = to.x - FPen.x;
        e.dy = to.y - FPen.y;
        if (e.dx == 0 && e.dy == 0)
            return;
        FShape.records.push_back(e);
        FPen = to;
    }
    void Curve(Point control, Point to)
    {
        ShapeRecord e;
        e.kind = ShapeRecord::Kind::CurvedEdge;
        e.dx = control.x - FPen.x;
        e.dy = control.y - FPen.y;
        e.anchorDx = to.x - control.x;
        e.anchorDy = to.y - control.y;
        FShape.records.push_back(e);
        FPen = to;
    }
    Shape FShape;
    Point FPen;
    std::map<uint32_t, uint32_t> FFills;
};

// reach: how far right and down the drawn text goes, in twips, when it may pass the bounds; the
// edge bounds then take it in, so a renderer knows to cut the text at the field's box.
std::shared_ptr<ShapeCharacter> MakeShape(const Character& c, Rect bounds, Shape shape, QPointF reach = {-1e9, -1e9})
{
    auto out = std::make_shared<ShapeCharacter>(c.id, c.tagCode);
    out->shapeVersion = 3;
    // widened by the one-pixel border that lies outside a field's bounds
    bounds = Rect{ToShapeUnits(bounds.xMin - 20.0), ToShapeUnits(bounds.xMax + 20.0), ToShapeUnits(bounds.yMin - 20.0),
                  ToShapeUnits(bounds.yMax + 20.0)};
    out->bounds = bounds;
    out->edgeBounds = bounds;
    const auto units = [](double v) { return ToShapeUnits(std::clamp(v, -1e8, 1e8)); };
    out->edgeBounds.xMax = std::max(bounds.xMax, units(reach.x()));
    out->edgeBounds.yMax = std::max(bounds.yMax, units(reach.y()));
    out->nonZeroWinding = true; // glyphs of neighbouring letters may overlap
    out->shape = std::move(shape);
    return out;
}

const FontCharacter* FindFont(const MovieDefinition& movie, uint16_t id)
{
    const Character* c = movie.FindCharacter(id);
    return c && c->kind == Character::Kind::Font ? static_cast<const FontCharacter*>(c) : nullptr;
}

// Built once per character; the shape depends only on the immutable movie.
template <class Build>
std::shared_ptr<const ShapeCharacter> Cached(const Character& c, Build build)
{
    std::lock_guard lock(c.cache.mutex);
    if (!c.cache.value)
        c.cache.value = build();
    return std::static_pointer_cast<const ShapeCharacter>(c.cache.value);
}

bool HaveFonts() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// A run's font: an embedded font's glyphs, or an installed font.
struct RunFont {
    const FontCharacter* embedded = nullptr;
    QFont device;
    double size = 240;
    double Ascent() const
    {
        // The ascent counts in whole twips, cut down, for embedded and installed fonts alike, so a
        // baseline lands where the reference players put it: a fraction of a twip decides the
        // edge pixels of unsmoothed glyphs and of text masks.
        if (embedded)
            return embedded->hasLayout ? std::floor(embedded->ascent * size / embedded->EmSquare()) : size * 0.9;
        return std::floor(QFontMetricsF(device).ascent());
    }
    double Descent() const
    {
        if (embedded)
            return embedded->hasLayout ? std::floor(embedded->descent * size / embedded->EmSquare()) : size * 0.2;
        return QFontMetricsF(device).descent();
    }
    double Advance(char32_t c) const
    {
        if (embedded) {
            const int g = embedded->GlyphFor(c);
            if (g < 0)
                return 0;
            // whole twips, cut down, as the line metrics: the pen falls behind the exact advance
            // by up to a twip a glyph
            if (embedded->hasLayout && size_t(g) < embedded->advances.size())
                return std::floor(embedded->advances[g] * size / embedded->EmSquare());
            return size * 0.6;
        }
        // device text advances by whole pixels
        return std::round(QFontMetricsF(device).horizontalAdvance(QString::fromUcs4(&c, 1)) / 20) * 20;
    }
};

// The caret is a line one pixel wide on whole pixels of the field: its right side at the pixel
// edge nearest the pen.
double CaretRight(double pen) { return std::round(pen / 20) * 20; }

struct Piece {                  // part of a run on one line
    std::u32string text;
    const TextFormat* format;
    RunFont font;
    double width = 0;
};

struct Line {
    std::vector<Piece> pieces;
    double width = 0, ascent = 0, descent = 0;
    TextParagraph::Align align = TextParagraph::Align::Left;
    bool firstOfParagraph = false;
};

} // namespace

QFont DeviceFont(const std::string& face, double size, bool bold, bool italic)
{
    // Every device face is drawn in Noto Sans where it is installed, as the reference pictures
    // of our corpus show device text; else the metric twins of the usual faces.
    static const bool noto = QFontDatabase::hasFamily("Noto Sans");
    QString family = QString::fromStdString(face);
    QFont::StyleHint hint = QFont::SansSerif;
    if (noto) {
        family = "Noto Sans";
    } else if (face == "_sans" || face.empty()) {
        family = "Liberation Sans";
    } else if (face == "_serif") {
        family = "Liberation Serif";
        hint = QFont::Serif;
    } else if (face == "_typewriter") {
        family = "Liberation Mono";
        hint = QFont::TypeWriter;
    } else if (face == "Arial" || face == "Helvetica" || face == "Verdana" || face == "Tahoma") {
        family = "Liberation Sans"; // metric twins of the usual Windows faces
    } else if (face == "Times New Roman" || face == "Times") {
        family = "Liberation Serif";
        hint = QFont::Serif;
    } else if (face == "Courier New" || face == "Courier") {
        family = "Liberation Mono";
        hint = QFont::TypeWriter;
    }
    QFont font(family);
    font.setStyleHint(hint);
    font.setPixelSize(std::max(1, int(std::lround(std::min(size, 100000.0)))));
    font.setBold(bold);
    font.setItalic(italic);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

std::shared_ptr<const ShapeCharacter> TextShape(const TextCharacter& text, const MovieDefinition& movie)
{
    return Cached(text, [&] {
        ShapeMaker maker;
        const QTransform matrix = ToQt(text.matrix);
        const FontCharacter* font = nullptr;
        double height = 0, x = 0, y = 0;
        Rgba color{0, 0, 0, 255};
        size_t glyphs = 0;
        for (const TextRecord& rec : text.records) {
            if (rec.fontId) {
                font = FindFont(movie, *rec.fontId);
                height = rec.height;
            }
            if (rec.color)
                color = *rec.color;
            if (rec.xOffset)
                x = *rec.xOffset;
            if (rec.yOffset)
                y = *rec.yOffset;
            const uint32_t fill = maker.Fill(color);
            for (const GlyphEntry& g : rec.glyphs) {
                if (font && g.index < font->glyphs.size() && ++glyphs <= MaxGlyphsPerText) {
                    const double scale = height / font->EmSquare();
                    maker.Glyph(font->glyphs[g.index], QTransform::fromScale(scale, scale) * QTransform::fromTranslate(x, y) * matrix,
                                fill);
                }
                x += g.advance;
            }
        }
        return MakeShape(text, text.bounds, maker.Take());
    });
}

std::vector<FieldBoxPart> EditTextBox(const EditTextCharacter& field, const QTransform& toDevice, int swfVersion)
{
    std::vector<FieldBoxPart> out;
    const Rect& b = field.bounds;
    const bool background = field.background.value_or(field.border);
    if (!background && !field.border)
        return out;
    QRectF r = toDevice.mapRect(QRectF(b.xMin, b.yMin, double(b.xMax) - b.xMin, double(b.yMax) - b.yMin));
    if (toDevice.type() <= QTransform::TxScale) {
        // Upright: edges go to whole pixels, the pixel whose centre an edge passes through
        // staying outside, so the box is crisp at any smoothing.
        auto snap = [](double v) { return std::ceil(std::clamp(v, -1e9, 1e9) - 0.5); };
        r = QRectF(QPointF(snap(r.left()), snap(r.top())), QPointF(snap(r.right()), snap(r.bottom())));
        if (background)
            out.push_back({r, field.backgroundColor, {}});
        if (field.border) {
            // one device pixel wide at any scale; the right and bottom sides lie just outside the
            // bounds and stop one pixel short of the corner they meet
            const double x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
            out.push_back({QRectF(QPointF(x0, y0), QPointF(x1 + 1, y0 + 1)), field.borderColor, {}});
            out.push_back({QRectF(QPointF(x0, y0), QPointF(x0 + 1, y1 + 1)), field.borderColor, {}});
            out.push_back({QRectF(QPointF(x1, y0), QPointF(x1 + 1, y1)), field.borderColor, {}});
            out.push_back({QRectF(QPointF(x0, y1), QPointF(x1, y1 + 1)), field.borderColor, {}});
            // Movies for players from version 9 on show that corner pixel about half covered when
            // smoothed; the triangle stops short of the pixel centre, so unsmoothed it stays open.
            if (swfVersion >= 9)
                out.push_back({QRectF(), field.borderColor, QPolygonF({{x1, y1}, {x1 + 0.975, y1}, {x1, y1 + 0.975}})});
        }
        return out;
    }
    // Turned: the box as a polygon in device pixels, the frame one twip-scaled pixel wide.
    QPolygonF area = toDevice.map(QPolygonF(QRectF(b.xMin, b.yMin, double(b.xMax) - b.xMin, double(b.yMax) - b.yMin)));
    if (background)
        out.push_back({QRectF(), field.backgroundColor, area});
    if (field.border) {
        QPolygonF inner = toDevice.map(
            QPolygonF(QRectF(b.xMin + 20.0, b.yMin + 20.0, double(b.xMax) - b.xMin - 40, double(b.yMax) - b.yMin - 40)));
        QPolygonF frame = area;
        for (int i = inner.size() - 1; i >= 0; --i)
            frame << inner[i]; // the inner rectangle the other way round cuts the hole (non-zero)
        out.push_back({QRectF(), field.borderColor, frame});
    }
    return out;
}

namespace {

// The reference pictures set a markup field's line of installed-font text one descent higher than
// a plain field's: its baseline lies the font's ascent less its descent below the line's top.
double HtmlDeviceRaise(const EditTextCharacter& field, const Line& line)
{
    if (!field.html || line.pieces.empty())
        return 0;
    for (const Piece& piece : line.pieces)
        if (piece.font.embedded)
            return 0;
    return std::floor(line.descent / 20) * 20;
}

// The field's shape; with `boxes`, also where each character of its text lies (twips), a paragraph
// break as a box at the end of its line.
std::shared_ptr<ShapeCharacter> BuildField(const EditTextCharacter& field, const MovieDefinition& movie,
                                           std::vector<QRectF>* boxes)
{
    {
        ShapeMaker maker;
        const Rect& b = field.bounds;
        std::string raw = field.initialText.value_or(std::string());
        if (raw.size() > MaxFieldCharacters)
            raw.resize(MaxFieldCharacters);
        const FontCharacter* embedded = field.fontId ? FindFont(movie, *field.fontId) : nullptr;
        if (embedded && (!field.useOutlines || embedded->glyphs.empty()))
            embedded = nullptr; // a device font under that font's name
        const FontCharacter* named = field.fontId ? FindFont(movie, *field.fontId) : nullptr;
        TextFormat base;
        base.face = !field.face.empty() ? field.face : named ? named->name : "_sans";
        base.size = field.height;
        base.color = field.color.value_or(Rgba{0, 0, 0, 255});
        // formatted runs carry their own styles in their markup
        base.bold = (field.bold && !field.formatted) || (named && named->bold);
        base.italic = (field.italic && !field.formatted) || (named && named->italic);
        base.underline = field.underline && !field.formatted;
        const auto align = static_cast<TextParagraph::Align>(field.align);
        const std::string text = TextToUtf8(raw, movie.version);
        std::vector<TextParagraph> paragraphs =
            field.html || field.formatted ? HtmlTextParagraphs(text, base, align) : PlainTextParagraphs(text, base, align);
        // The focused field's selection: black behind white letters, its fills taken before the
        // text's so that they paint over them; the caret in the text's colour.
        const bool focused = field.selectionBegin >= 0;
        const int selBegin = focused ? std::min(field.selectionBegin, field.selectionEnd) : 0;
        const int selEnd = focused ? std::max(field.selectionBegin, field.selectionEnd) : 0;
        uint32_t selectionBack = 0, selectionText = 0;
        if (selEnd > selBegin) {
            selectionBack = maker.SeparateFill(Rgba{0, 0, 0, 255});
            selectionText = maker.SeparateFill(Rgba{255, 255, 255, 255});
        }
        const bool caret = focused && field.caret && selEnd == selBegin;
        if (raw.empty() || (!embedded && !HaveFonts())) {
            if (caret) {
                // an empty field shows the caret at its start, one line high
                const double size = field.height;
                const double x = field.align == EditTextCharacter::Align::Right    ? b.xMax - Gutter - field.rightMargin
                                 : field.align == EditTextCharacter::Align::Center ? (b.xMin + b.xMax) / 2
                                                                                   : b.xMin + Gutter + field.leftMargin + 20;
                maker.Rectangle(x - 20, b.yMin + Gutter, x, b.yMin + Gutter + size * 1.15, maker.Fill(base.color));
            }
            return MakeShape(field, b, maker.Take());
        }

        auto fontFor = [&](const TextFormat& f) {
            RunFont font;
            font.size = f.size;
            if (embedded && (f.face == base.face || f.face.empty()))
                font.embedded = embedded;
            else
                font.device = DeviceFont(f.face, f.size, f.bold, f.italic);
            return font;
        };
        const double left = b.xMin + Gutter + field.leftMargin;
        const double right = b.xMax - Gutter - field.rightMargin;
        const double width = std::max(0.0, right - left);
        std::vector<Line> lines;
        for (const TextParagraph& paragraph : paragraphs) {
            Line line;
            line.align = paragraph.align;
            line.firstOfParagraph = true;
            double indent = field.indent;
            auto finish = [&] {
                if (line.pieces.empty()) {
                    const RunFont f = fontFor(paragraph.runs.empty() ? base : paragraph.runs.front().format);
                    line.ascent = f.Ascent();
                    line.descent = f.Descent();
                }
                if (lines.size() < size_t(MaxFieldLines))
                    lines.push_back(std::move(line));
                line = Line{};
                line.align = paragraph.align;
                indent = 0;
            };
            for (const TextRun& run : paragraph.runs) {
                const RunFont font = fontFor(run.format);
                std::u32string chars = CodePoints(run.text);
                if (field.password)
                    chars.assign(chars.size(), U'*');
                Piece piece{{}, &run.format, font, 0};
                auto flush = [&] {
                    if (piece.text.empty())
                        return;
                    line.width += piece.width;
                    line.ascent = std::max(line.ascent, font.Ascent());
                    line.descent = std::max(line.descent, font.Descent());
                    line.pieces.push_back(piece);
                    piece.text.clear();
                    piece.width = 0;
                };
                size_t i = 0;
                while (i < chars.size()) {
                    // the next word with the spaces after it
                    size_t end = i;
                    while (end < chars.size() && chars[end] != U' ')
                        ++end;
                    while (end < chars.size() && chars[end] == U' ')
                        ++end;
                    double w = 0;
                    for (size_t k = i; k < end; ++k)
                        w += font.Advance(chars[k]);
                    double trimmed = w;
                    for (size_t k = end; k > i && chars[k - 1] == U' '; --k)
                        trimmed -= font.Advance(chars[k - 1]);
                    const bool empty = line.pieces.empty() && piece.text.empty();
                    if (field.wordWrap && !empty && indent + line.width + piece.width + trimmed > width) {
                        flush();
                        finish();
                        continue; // the word starts the next line
                    }
                    piece.text += chars.substr(i, end - i);
                    piece.width += w;
                    i = end;
                }
                flush();
            }
            finish();
        }
        double top = b.yMin + Gutter;
        // A scrolled field starts at its first line shown; the lines above it lie above the field,
        // not drawn, still counting for the characters' places.
        const size_t firstShown = std::min<size_t>(field.scroll > 0 ? field.scroll - 1 : 0, lines.size());
        // A field scrolled sideways moves its lines left; what passes its left edge is not drawn.
        const double shift = field.wordWrap ? 0.0 : std::min(double(field.hscroll), 1e7) * 20;
        const double clipLeft = b.xMin + Gutter;
        const auto hidden = [&](double pen) { return shift > 0 && pen < clipLeft; };
        for (size_t n = 0; n < firstShown; ++n)
            top -= lines[n].ascent + lines[n].descent + field.leading;
        QPointF reach(-1e9, -1e9); // of the lines drawn
        int index = 0; // the text's character at the pen, paragraph breaks counting one
        for (size_t n = 0; n < lines.size(); ++n) {
            const Line& line = lines[n];
            const double baseline = top + line.ascent - HtmlDeviceRaise(field, line);
            if (top > b.yMax)
                break; // the field shows no more
            const double lineBottom = baseline + line.descent;
            if (n < firstShown) {
                double pen = left - shift;
                for (const Piece& piece : line.pieces)
                    for (char32_t c : piece.text) {
                        const double advance = piece.font.Advance(c);
                        if (boxes)
                            boxes->emplace_back(pen, top, advance, lineBottom - top);
                        pen += advance;
                        ++index;
                    }
                if (n + 1 == lines.size() || lines[n + 1].firstOfParagraph) {
                    ++index;
                    if (boxes)
                        boxes->emplace_back(pen, top, 0, lineBottom - top);
                }
                top += line.ascent + line.descent + field.leading;
                continue;
            }
            double lineWidth = line.width;
            if (!line.pieces.empty()) {
                // trailing spaces do not count for alignment
                const Piece& last = line.pieces.back();
                for (size_t k = last.text.size(); k > 0 && last.text[k - 1] == U' '; --k)
                    lineWidth -= last.font.Advance(U' ');
            }
            double x = left + (line.firstOfParagraph ? field.indent : 0);
            if (line.align == TextParagraph::Align::Right)
                x = right - lineWidth;
            else if (line.align == TextParagraph::Align::Center)
                x = left + (width - lineWidth) / 2;
            x -= shift;
            for (const Piece& piece : line.pieces) {
                const uint32_t fill = maker.Fill(piece.format->color);
                const int first = index;
                const bool selected = selEnd > selBegin && first < selEnd && first + int(piece.text.size()) > selBegin;
                if (selected || caret || boxes) {
                    double pen = x;
                    for (char32_t c : piece.text) {
                        const double advance = piece.font.Advance(c);
                        if (boxes)
                            boxes->emplace_back(pen, top, advance, lineBottom - top);
                        if (index >= selBegin && index < selEnd && !hidden(pen))
                            maker.Rectangle(pen, top, pen + advance, lineBottom, selectionBack);
                        if (caret && index == selEnd)
                            maker.Rectangle(CaretRight(pen) - 20, top, CaretRight(pen), lineBottom,
                                            maker.SeparateFill(piece.format->color));
                        pen += advance;
                        ++index;
                    }
                } else {
                    index += int(piece.text.size());
                }
                if (piece.font.embedded) {
                    const FontCharacter& f = *piece.font.embedded;
                    const double scale = piece.font.size / f.EmSquare();
                    double pen = x;
                    int at = first;
                    for (char32_t c : piece.text) {
                        const int g = f.GlyphFor(c);
                        const bool inverted = at >= selBegin && at < selEnd;
                        if (g >= 0 && !hidden(pen))
                            maker.Glyph(f.glyphs[g], QTransform::fromScale(scale, scale) * QTransform::fromTranslate(pen, baseline),
                                        inverted ? selectionText : fill);
                        pen += piece.font.Advance(c);
                        ++at;
                    }
                } else if (selected) {
                    double pen = x;
                    int at = first;
                    for (char32_t c : piece.text) {
                        QPainterPath path;
                        if (!hidden(pen))
                            path.addText(QPointF(pen, baseline), piece.font.device, QString::fromUcs4(&c, 1));
                        maker.Path(path, at >= selBegin && at < selEnd ? selectionText : fill);
                        pen += piece.font.Advance(c);
                        ++at;
                    }
                } else {
                    // glyph by glyph, each on its whole-pixel advance
                    QPainterPath path;
                    double pen = x;
                    for (char32_t c : piece.text) {
                        if (!hidden(pen))
                            path.addText(QPointF(pen, baseline), piece.font.device, QString::fromUcs4(&c, 1));
                        pen += piece.font.Advance(c);
                    }
                    maker.Path(path, fill);
                }
                if (piece.format->underline) {
                    const double thickness = std::max(20.0, piece.font.size / 16);
                    maker.Rectangle(shift > 0 ? std::max(x, clipLeft) : x, baseline + thickness, x + piece.width,
                                    baseline + 2 * thickness, fill);
                }
                x += piece.width;
            }
            reach = QPointF(std::max(reach.x(), x), std::max(reach.y(), lineBottom));
            const bool paragraphEnds = n + 1 == lines.size() || lines[n + 1].firstOfParagraph;
            if (caret && paragraphEnds && index == selEnd)
                maker.Rectangle(CaretRight(x) - 20, top, CaretRight(x), lineBottom,
                                maker.SeparateFill(line.pieces.empty() ? base.color : line.pieces.back().format->color));
            if (paragraphEnds) {
                ++index;
                if (boxes)
                    boxes->emplace_back(x, top, 0, lineBottom - top);
            }
            top += line.ascent + line.descent + field.leading;
        }
        return MakeShape(field, b, maker.Take(), reach);
    }
}

// Where a point (twips in the field's space) falls between the characters of a field's text.
int FieldIndexAt(const EditTextCharacter& field, const MovieDefinition& movie, double x, double y)
{
    std::vector<QRectF> boxes;
    BuildField(field, movie, &boxes);
    if (boxes.empty())
        return 0;
    // the line under the point (the first or last beyond them), then the nearer side of a character
    double lineTop = boxes.front().top();
    for (const QRectF& r : boxes)
        if (y >= r.top())
            lineTop = r.top();
    int best = -1;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const QRectF& r = boxes[i];
        if (r.top() != lineTop)
            continue;
        if (x < r.center().x())
            return int(i);
        best = int(i) + 1;
    }
    // past the line's end: before its break, if it has one
    if (best > 0 && boxes[size_t(best - 1)].width() == 0)
        return best - 1;
    return std::max(best, 0);
}

// The line of a character, its left side and the right end of the widest line (twips, the field's
// space, as scrolled now), for the player's scrolling to the caret; false past the lines the field
// shows.
bool FieldLineOf(const EditTextCharacter& field, const MovieDefinition& movie, int index, double& top, double& bottom,
                 double& x, double& textRight)
{
    std::vector<QRectF> boxes;
    BuildField(field, movie, &boxes);
    if (index < 0 || size_t(index) >= boxes.size())
        return false;
    top = boxes[size_t(index)].top();
    bottom = boxes[size_t(index)].bottom();
    x = boxes[size_t(index)].left();
    textRight = x;
    for (const QRectF& r : boxes)
        textRight = std::max(textRight, r.right());
    return true;
}

const bool kRegistered = (Player::SetTextIndexFunction(FieldIndexAt), Player::SetTextLineFunction(FieldLineOf), true);

} // namespace

std::shared_ptr<const ShapeCharacter> EditTextShape(const EditTextCharacter& field, const MovieDefinition& movie)
{
    return Cached(field, [&] { return BuildField(field, movie, nullptr); });
}

} // namespace swf
