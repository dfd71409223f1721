// Build-time tool: paints one of the viewer's pictures (the window icon, the toolbar and per-view
// button pictures, the lamps and the start-up picture) and writes it as a PNG file.
//
//   paint_picture OUTPUT KIND WIDTH HEIGHT
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace {

// Looks up the KIND argument in a table of paint functions and runs the one it finds, once, on a
// transparent image, which is then saved. The paint functions share only the two colours below and
// the painter they are given, and none of them restores the pen, brush or font it sets, so code
// drawing after another function must set its own. Several icons divide the rectangle's width into
// 16 or 13 units and use that unit vertically too, so they suit square sizes. Splash works in
// fixed pixels instead.
const QColor kInk(40, 48, 64);
const QColor kBlue(30, 100, 200);

// A camera seen from the front: a dark body with a lens.
void Camera(QPainter& p, const QRectF& r) {
  const qreal u = r.width() / 16.0;
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawRoundedRect(QRectF(r.x() + u, r.y() + 4 * u, 14 * u, 10 * u), 2 * u, 2 * u);
  p.drawRect(QRectF(r.x() + 4 * u, r.y() + 2 * u, 5 * u, 3 * u));
  // The gradient's radius of 4 units exceeds the 3.6 of the ellipse, so the rim stops at 90% of
  // the way to the dark end colour.
  QRadialGradient lens(r.x() + 8 * u, r.y() + 9 * u, 4 * u);
  lens.setColorAt(0, QColor(150, 200, 255));
  lens.setColorAt(1, kBlue.darker(150));
  p.setBrush(lens);
  p.drawEllipse(QPointF(r.x() + 8 * u, r.y() + 9 * u), 3.6 * u, 3.6 * u);
  p.setBrush(QColor(230, 60, 40));
  p.drawEllipse(QPointF(r.x() + 12.6 * u, r.y() + 6 * u), 0.9 * u, 0.9 * u);
}

// Sixteen points, 22.5 degrees apart, alternate between the outer and inner radius and give eight
// pointed teeth. At width 16 the radii are 7.52 and 5.28.
void Gear(QPainter& p, const QRectF& r) {
  const QPointF c = r.center();
  const qreal outer = r.width() * 0.47;
  const qreal inner = r.width() * 0.33;
  QPainterPath teeth;
  for (int i = 0; i < 16; ++i) {
    const qreal a = i * M_PI / 8;
    const qreal radius = (i % 2 == 0) ? outer : inner;
    const QPointF at(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a));
    if (i == 0) teeth.moveTo(at);
    else teeth.lineTo(at);
  }
  teeth.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(c, r.width() * 0.14, r.width() * 0.14);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 96, 110));
  // Subtracting the hole leaves it unpainted, so the background shows through the hub.
  p.drawPath(teeth.subtracted(hole));
}

// A magnifier with a sign in its glass: '-', '+' or '1'.
void Magnifier(QPainter& p, const QRectF& r, char sign) {
  const qreal u = r.width() / 13.0;
  const QPointF glass(r.x() + 5.2 * u, r.y() + 5.2 * u);
  p.setPen(QPen(kInk, 1.6 * u, Qt::SolidLine, Qt::RoundCap));
  // The handle goes first: its round cap reaches inside the rim, and the filled glass drawn next
  // covers that end.
  p.drawLine(QPointF(r.x() + 8.4 * u, r.y() + 8.4 * u), QPointF(r.x() + 12 * u, r.y() + 12 * u));
  p.setPen(QPen(kInk, 1.1 * u));
  p.setBrush(QColor(220, 235, 255));
  p.drawEllipse(glass, 4.2 * u, 4.2 * u);
  p.setPen(QPen(kBlue.darker(130), 1.2 * u));
  if (sign == '1') {
    p.drawLine(QPointF(glass.x(), glass.y() - 2.3 * u), QPointF(glass.x(), glass.y() + 2.3 * u));
    return;
  }
  // The bar serves both '-' and '+', and '1' has already returned with its upright stroke alone.
  p.drawLine(QPointF(glass.x() - 2.3 * u, glass.y()), QPointF(glass.x() + 2.3 * u, glass.y()));
  if (sign == '+') p.drawLine(QPointF(glass.x(), glass.y() - 2.3 * u), QPointF(glass.x(), glass.y() + 2.3 * u));
}

void QuadGrid(QPainter& p, const QRectF& r) {
  const qreal u = r.width() / 16.0;
  p.setPen(Qt::NoPen);
  const QColor colours[4] = {kBlue, QColor(60, 160, 80), QColor(210, 140, 30), QColor(170, 60, 60)};
  for (int i = 0; i < 4; ++i) {
    p.setBrush(colours[i]);
    // The remainder picks the column and the integer quotient the row. For i = 3 the cell starts
    // at 8.5 units both ways and ends at 15 across and 14.5 down, leaving a gap of one unit
    // between cells.
    p.drawRect(QRectF(r.x() + (1 + (i % 2) * 7.5) * u, r.y() + (1.5 + (i / 2) * 7) * u, 6.5 * u, 6 * u));
  }
}

void FullScreenArrows(QPainter& p, const QRectF& r) {
  const qreal u = r.width() / 16.0;
  p.setPen(QPen(kInk, 1.0 * u));
  p.setBrush(QColor(220, 235, 255));
  p.drawRect(QRectF(r.x() + 1.5 * u, r.y() + 2.5 * u, 13 * u, 11 * u));
  p.setPen(QPen(kBlue.darker(130), 1.4 * u, Qt::SolidLine, Qt::SquareCap));
  const qreal l = r.x() + 4 * u, t = r.y() + 5 * u, rr = r.x() + 12 * u, b = r.y() + 11 * u, a = 2.5 * u;
  for (const QPointF& corner : {QPointF(l, t), QPointF(rr, t), QPointF(l, b), QPointF(rr, b)}) {
    // Both strokes run from the corner towards the centre: the left corner at 4 units reaches 6.5,
    // the right one at 12 reaches 9.5. The vertical test holds only while the centre lies between
    // 5 and 11 units down.
    const qreal dx = corner.x() < r.center().x() ? a : -a;
    const qreal dy = corner.y() < r.center().y() ? a : -a;
    p.drawLine(corner, QPointF(corner.x() + dx, corner.y()));
    p.drawLine(corner, QPointF(corner.x(), corner.y() + dy));
  }
}

void QuestionMark(QPainter& p, const QRectF& r) {
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  // The half-pixel inset keeps the smoothed edge of the disc inside the picture.
  p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
  QFont font("DejaVu Sans");
  font.setPixelSize(qRound(r.height() * 0.8));
  font.setBold(true);
  p.setFont(font);
  // Text is drawn with the pen, which was switched off for the disc.
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
}

void Speaker(QPainter& p, const QRectF& r) {
  const qreal u = r.width() / 16.0;
  QPainterPath body;
  body.moveTo(r.x() + 2 * u, r.y() + 6 * u);
  body.lineTo(r.x() + 5 * u, r.y() + 6 * u);
  body.lineTo(r.x() + 9 * u, r.y() + 2.5 * u);
  body.lineTo(r.x() + 9 * u, r.y() + 13.5 * u);
  body.lineTo(r.x() + 5 * u, r.y() + 10 * u);
  body.lineTo(r.x() + 2 * u, r.y() + 10 * u);
  body.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPath(body);
  p.setPen(QPen(kInk, 1.0 * u));
  p.setBrush(Qt::NoBrush);
  // Arc angles count in sixteenths of a degree, anticlockwise from three o'clock, so this runs
  // from -60 to +60 degrees and opens towards the speaker.
  p.drawArc(QRectF(r.x() + 7 * u, r.y() + 5 * u, 5 * u, 6 * u), -60 * 16, 120 * 16);
  p.drawArc(QRectF(r.x() + 6 * u, r.y() + 3 * u, 9 * u, 10 * u), -60 * 16, 120 * 16);
}

void PauseBars(QPainter& p, const QRectF& r) {
  const qreal u = r.width() / 16.0;
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawRect(QRectF(r.x() + 4 * u, r.y() + 3 * u, 3 * u, 10 * u));
  p.drawRect(QRectF(r.x() + 9 * u, r.y() + 3 * u, 3 * u, 10 * u));
}

// Two arrows chasing each other round a circle.
void CycleArrows(QPainter& p, const QRectF& r) {
  const qreal u = r.width() / 13.0;
  const QRectF ring(r.x() + 2 * u, r.y() + 2 * u, 9 * u, 9 * u);
  p.setPen(QPen(QColor(40, 130, 60), 1.5 * u, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  // The two arcs cover 20 to 160 and 200 to 340 degrees, leaving two gaps of 40 degrees for the
  // arrow heads.
  p.drawArc(ring, 20 * 16, 140 * 16);
  p.drawArc(ring, 200 * 16, 140 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 130, 60));
  const QPointF c = ring.center();
  const qreal radius = ring.width() / 2;
  for (const qreal degrees : {20.0, 200.0}) {
    const qreal a = qDegreesToRadians(degrees);
    // The sine is subtracted because y grows downwards while arc angles run anticlockwise. This
    // point is the middle of the head's base; the apex lies 2.2 units further on, in the gap.
    const QPointF tip(c.x() + radius * std::cos(a), c.y() - radius * std::sin(a));
    const QPointF along(std::sin(a), std::cos(a));  // clockwise direction at the arc's start
    const QPointF across(std::cos(a), -std::sin(a));
    QPolygonF head;
    head << tip + along * 2.2 * u << tip + across * 1.8 * u << tip - across * 1.8 * u;
    p.drawPolygon(head);
  }
}

void Lamp(QPainter& p, const QRectF& r, const QColor& colour) {
  // The highlight sits a sixth of the size up and left of the centre, which makes the lamp look
  // lit from there.
  QRadialGradient shine(r.center() - QPointF(r.width() / 6, r.height() / 6), r.width() / 2);
  shine.setColorAt(0, colour.lighter(170));
  shine.setColorAt(1, colour.darker(120));
  p.setPen(QPen(colour.darker(200), 1));
  p.setBrush(shine);
  // Two pixels less than the shorter side leave room for the outline: at 16 by 16 the circle spans
  // 1 to 15 and its one-pixel pen reaches 15.5.
  const qreal side = std::min(r.width(), r.height()) - 2;
  p.drawEllipse(QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side));
}

// The start-up picture: the program's name over a band of four panes. The top right corner stays
// clear for the build number, which the splash window writes there.
void Splash(QPainter& p, const QRectF& r) {
  QLinearGradient sky(r.topLeft(), r.bottomLeft());
  sky.setColorAt(0, QColor(22, 44, 84));
  sky.setColorAt(1, QColor(48, 96, 160));
  p.fillRect(r, sky);
  const QColor panes[4] = {QColor(120, 170, 230), QColor(90, 180, 120), QColor(230, 180, 90), QColor(210, 110, 110)};
  for (int i = 0; i < 4; ++i) {
    // Panes are 50 wide at a pitch of 58, so the last ends at 24 + 3 * 58 + 50 = 248; a narrower
    // picture cuts it off.
    p.fillRect(QRectF(r.x() + 24 + i * 58, r.y() + 96, 50, 32), panes[i]);
    p.setPen(QPen(QColor(255, 255, 255, 160), 1));
    // No brush has been set yet, so this only outlines the pane. Camera leaves a red brush behind
    // and must therefore stay after the loop.
    p.drawRect(QRectF(r.x() + 24 + i * 58, r.y() + 96, 50, 32));
  }
  Camera(p, QRectF(r.x() + 18, r.y() + 22, 48, 48));
  QFont title("DejaVu Sans");
  title.setPixelSize(30);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRectF(r.x() + 76, r.y() + 28, r.width() - 84, 40), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Rovovez"));
  QFont subtitle("DejaVu Sans");
  subtitle.setPixelSize(12);
  p.setFont(subtitle);
  p.setPen(QColor(210, 225, 245));
  p.drawText(QRectF(r.x() + 78, r.y() + 64, r.width() - 84, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Network camera viewer"));
}

using Painter = std::function<void(QPainter&, const QRectF&)>;

// The table is built on the first call, which main makes before the application object exists, so
// entries must not create fonts or other GUI resources while it is being filled.
const std::map<std::string, Painter>& Painters() {
  static const std::map<std::string, Painter> painters = {
      {"camera", Camera},
      {"gear", Gear},
      {"zoom_out", [](QPainter& p, const QRectF& r) { Magnifier(p, r, '-'); }},
      {"no_zoom", [](QPainter& p, const QRectF& r) { Magnifier(p, r, '1'); }},
      {"zoom_in", [](QPainter& p, const QRectF& r) { Magnifier(p, r, '+'); }},
      {"quad", QuadGrid},
      {"full_screen", FullScreenArrows},
      {"help", QuestionMark},
      {"audio", Speaker},
      {"pause", PauseBars},
      {"cycle", CycleArrows},
      {"lamp_grey", [](QPainter& p, const QRectF& r) { Lamp(p, r, QColor(150, 150, 150)); }},
      {"lamp_red", [](QPainter& p, const QRectF& r) { Lamp(p, r, QColor(220, 40, 30)); }},
      {"lamp_green", [](QPainter& p, const QRectF& r) { Lamp(p, r, QColor(40, 190, 60)); }},
      {"splash", Splash},
  };
  return painters;
}

}  // namespace

// Exit code 2 means bad arguments, found before Qt starts; 1 means the file could not be written.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s OUTPUT KIND WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  const auto painter = Painters().find(argv[2]);
  const int width = std::atoi(argv[3]);
  const int height = std::atoi(argv[4]);
  // atoi gives 0 for text without a leading number, so such a size is refused along with zero and
  // negative ones.
  if (painter == Painters().end() || width < 1 || height < 1) {
    std::fprintf(stderr, "%s: unknown picture %s or bad size\n", argv[0], argv[2]);
    return 2;
  }
  // The platform is chosen when the application object is constructed, so this must come first; it
  // lets the tool run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Needed although no event loop runs, because the pictures with text use fonts.
  QGuiApplication application(argc, argv);
  QImage picture(width, height, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, and whatever the paint function leaves untouched must
  // come out transparent.
  picture.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is saved.
    QPainter painter2(&picture);
    painter2.setRenderHint(QPainter::Antialiasing);
    painter->second(painter2, QRectF(0, 0, width, height));
  }
  if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
