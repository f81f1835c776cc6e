/*
 * Converts points, sizes and rectangles between image, real and canvas coordinates, and fits,
 * moves, zooms and stores the views that define the real-to-canvas step. An image point is scaled,
 * rotated, mirrored and shifted into real space, then scaled about the view centre, rotated and
 * mirrored onto the canvas; the way back undoes these steps in reverse order with negated angles.
 * RefreshView1 is the central fit: the other integer refreshes and the zoom end in it, and the
 * conversions read the centre, canvas box and scale it stores, so a view must be fitted before it
 * is used. View lists own heap copies of their records, which the history functions write and read
 * as one comma-separated line per view.
 */
#include "RastViewControler.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <string_view>
#include <vector>

#include "FmxApplication.h"
#include "FmxTextFile.h"
#include "M2dManager.h"

namespace {

// Words of the library's interface-word table used by the history file's captions and log.
constexpr const char* kWordOpen = "Open";
constexpr const char* kWordSave = "Save";
constexpr const char* kWordData = "Data";
constexpr const char* kWordFile = "File";
constexpr const char* kWordSuccess = "Success";
constexpr const char* kViewFileFilter = "View File(*.VHI)|*.vhi";
// 20 integers, the scale, the rotation and the mirror flag; ViewHistoryLine and
// ParseViewHistoryLine must both agree with this count.
constexpr int32_t kHistoryFields = 23;
constexpr int32_t kProgressEveryLines = 5000;

constexpr double kDegToRad = std::numbers::pi / 180.0;

// Zero is judged by IsEqual and not by ==, so its tolerance decides which scales and angles count
// as zero throughout.
bool IsZero(double v) { return IsEqual(v, 0); }

bool IsOne(double v) { return IsEqual(v, 1); }

// Saturates an int64 intermediate into int32.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}
// Taking int64 lets the size of INT32_MIN, 2147483648, be represented; callers bring it back with
// Clamp32.
int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

using rast_view_detail::Rotate;

// Image -> real in double, with the trigonometry given.
inline void ImageToRealF(const TImageTransform& t, double imgCos, double imgSin, bool rotated, double x, double y,
                         double& rx, double& ry) {
  // Scaling comes first, so the rotation and mirror centre is a point of the scaled image. With
  // scale 2, centre X 100, mirror on and shift 10, x = 30 becomes 60, then 140, then 150.
  x *= static_cast<double>(t.ImgScaleX);
  y *= static_cast<double>(t.ImgScaleY);
  if (rotated) Rotate(t.ImgRotMrCX, t.ImgRotMrCY, x, y, imgCos, imgSin, x, y);
  if (t.ImgMirrorX != 0) x = 2.0 * t.ImgRotMrCX - x;
  rx = x + t.ImgShiftX;
  ry = y + t.ImgShiftY;
}

// Real -> image in double; the cosine and sine are those of the negated rotation.
inline void RealToImageF(const TImageTransform& t, double invCos, double invSin, bool rotated, double x, double y,
                         double& ix, double& iy) {
  // Exactly the opposite order of ImageToRealF: 150 with the same transform goes to 140, 60 and
  // back to 30. The scales are divisors here and must not be zero.
  x -= t.ImgShiftX;
  y -= t.ImgShiftY;
  if (t.ImgMirrorX != 0) x = 2.0 * t.ImgRotMrCX - x;
  if (rotated) Rotate(t.ImgRotMrCX, t.ImgRotMrCY, x, y, invCos, invSin, x, y);
  ix = x / static_cast<double>(t.ImgScaleX);
  iy = y / static_cast<double>(t.ImgScaleY);
}

inline void RealToCanvasF(const TRastView& v, double viewCos, double viewSin, bool rotated, double X, double Y,
                          double& cx, double& cy) {
  const double s = v.ScaleCanvasDivReal;
  double x = v.ZCnvCX + (X - v.ZCX) * s;
  double y = v.ZCnvCY + (Y - v.ZCY) * s;
  if (rotated) Rotate(v.ZCnvCX, v.ZCnvCY, x, y, viewCos, viewSin, x, y);
  if (v.ViewMirrorX != 0) x = 2.0 * v.ZCnvCX - x;
  cx = x;
  cy = y;
}

inline void CanvasToRealF(const TRastView& v, double invCos, double invSin, bool rotated, double x, double y,
                          double& rx, double& ry) {
  // The mirror was applied last on the way to the canvas, so it comes off first, then the
  // rotation, both about the canvas centre.
  if (v.ViewMirrorX != 0) x = 2.0 * v.ZCnvCX - x;
  if (rotated) Rotate(v.ZCnvCX, v.ZCnvCY, x, y, invCos, invSin, x, y);
  const double s = v.ScaleCanvasDivReal;
  // With ZCX = 1000, ZCnvCX = 400 and scale 2, canvas x = 500 gives 1000 + 100 / 2 = 1050. Nothing
  // is rounded, so the caller keeps the fraction.
  rx = v.ZCX + (x - v.ZCnvCX) / s;
  ry = v.ZCY + (y - v.ZCnvCY) / s;
}

// Lets the conversions skip the rotation altogether at angle zero, so unrotated points pick up no
// trigonometric error.
bool ViewRotated(const TRastView& v) { return !IsZero(v.ViewDegree); }
bool ImageRotated(const TImageTransform& t) { return !IsZero(t.ImgZRotateDegree); }

// Least and greatest of four values.
void Bounds4(const int32_t (&v)[4], int32_t& lo, int32_t& hi) {
  lo = std::min(std::min(v[0], v[1]), std::min(v[2], v[3]));
  hi = std::max(std::max(v[0], v[1]), std::max(v[2], v[3]));
}

// Converts the four corners with aConvert(x, y, TPoint&) and returns their box.
template <class TConvert>
void CornerBox(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, TConvert&& aConvert, int32_t& nMinX,
               int32_t& nMinY, int32_t& nMaxX, int32_t& nMaxY) {
  // All four corners are needed: after a rotation any of them can be the outermost one. Swapped
  // input bounds do no harm, because the box is taken from the results.
  const int32_t cx[4] = {minX, maxX, maxX, minX}, cy[4] = {minY, minY, maxY, maxY};
  int32_t xs[4], ys[4];
  for (int i = 0; i < 4; ++i) {
    TPoint p;
    aConvert(cx[i], cy[i], p);
    xs[i] = p.X;
    ys[i] = p.Y;
  }
  Bounds4(xs, nMinX, nMaxX);
  Bounds4(ys, nMinY, nMaxY);
}

// --- history-file fields: integers are a sign and digits, reals "." decimals ---

bool ReadIntField(std::string_view s, int32_t& v) {
  // from_chars accepts a minus but no plus, so a plus is stripped by hand and a second sign after
  // it, as in "+-5", is refused. The whole field must be consumed: "12a" fails, though v may
  // already hold 12, so v counts only when the result is true.
  const char* first = s.data();
  const char* last = first + s.size();
  const bool plus = first != last && *first == '+';
  if (plus) ++first;
  if (first == last || (plus && (*first == '+' || *first == '-'))) return false;
  const auto r = std::from_chars(first, last, v);
  return r.ec == std::errc() && r.ptr == last;
}

bool ReadFloatField(std::string_view s, float& v) {
  const char* first = s.data();
  const char* last = first + s.size();
  const bool plus = first != last && *first == '+';
  if (plus) ++first;
  if (first == last || (plus && (*first == '+' || *first == '-'))) return false;
  // Parsed into a local double, so v is written only on success.
  double d = 0;
  // The fixed format takes no exponent: "1e3" stops at the "e" and fails the test for the field's
  // end.
  const auto r = std::from_chars(first, last, d, std::chars_format::fixed);
  // Finite and within float range, so the narrowing conversion is defined.
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(d) ||
      std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return false;
  v = static_cast<float>(d);
  return true;
}

void AppendInt(std::string& line, int32_t v) {
  // The longest int32, -2147483648, takes 11 characters, and to_chars adds no terminator.
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  // A comma follows each field, the last one included; the parser ignores the trailing one.
  line.append(buf, r.ptr);
  line.push_back(',');
}

void AppendReal5(std::string& line, float v) {
  // The greatest float has 39 digits before the point, so with sign, point and five decimals 46
  // characters are enough. to_chars ignores the locale, which keeps the decimal point from turning
  // into a comma and splitting the field.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 5);
  line.append(buf, r.ec == std::errc() ? r.ptr : buf);
  line.push_back(',');
}

// "T: mm:ss"mmm" since aStart.
std::string ElapsedLine(std::chrono::steady_clock::time_point aStart) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - aStart)
                      .count();
  char buf[64];
  // The precisions 2, 2 and 3 pad with zeros: 75042 ms reads 01:15"042. Minutes are not carried
  // into hours, so an hour shows as 60:00"000.
  std::snprintf(buf, sizeof buf, "    T: %.*d:%.*d\"%.*d", 2, static_cast<int>(ms / 60000), 2,
                static_cast<int>(ms / 1000 % 60), 3, static_cast<int>(ms % 1000));
  return buf;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Records

void TRastViewControler::InitialView(TRastView& aView) const {
  // The reset matters because the fit below does not touch the view's rotation and mirror. Equal
  // real and canvas boxes of 801 by 601 then give scale 1 and the centre (400, 300).
  aView = TRastView{};
  RefreshView1(aView, 0, 0, 800, 600, 0, 0, 800, 600);
}

void TRastViewControler::InitialTransform(TImageTransform& aImgTransform) const {
  // A cleared record has to be given scale 1, as the way from real to image divides by the scales.
  aImgTransform = TImageTransform{};
  aImgTransform.ImgScaleX = 1;
  aImgTransform.ImgScaleY = 1;
}

void TRastViewControler::SetTransform1(TImageTransform& aImgTransform, double aScaleX, double aScaleY,
                                       double aRotDegree, TBool32 aMirrorX, int32_t aShiftX, int32_t aShiftY,
                                       int32_t aRotMrCX, int32_t aRotMrCY) const {
  // A zero scale is taken as 1, because RealToImageF and CanvasToImageDXY divide by it.
  aImgTransform.ImgScaleX = static_cast<float>(IsZero(aScaleX) ? 1.0 : aScaleX);
  aImgTransform.ImgScaleY = static_cast<float>(IsZero(aScaleY) ? 1.0 : aScaleY);
  aImgTransform.ImgZRotateDegree = static_cast<float>(aRotDegree);
  aImgTransform.ImgMirrorX = aMirrorX;
  aImgTransform.ImgShiftX = aShiftX;
  aImgTransform.ImgShiftY = aShiftY;
  aImgTransform.ImgRotMrCX = aRotMrCX;
  aImgTransform.ImgRotMrCY = aRotMrCY;
}

void TRastViewControler::SetTransform2(TImageTransform& aImgTransform, int32_t aRotMrDatumnX,
                                       int32_t aRotMrDatumnY) const {
  // Moves only the rotation and mirror centre. Once the transform rotates or mirrors, this also
  // changes where the image lands in real space.
  aImgTransform.ImgRotMrCX = aRotMrDatumnX;
  aImgTransform.ImgRotMrCY = aRotMrDatumnY;
}

bool TRastViewControler::HasTransformData(const TImageTransform* aImgTransform) const {
  if (aImgTransform == nullptr) return false;
  const TImageTransform& t = *aImgTransform;
  // The centre is not tested: without a rotation or a mirror it has no effect on any point.
  return !IsZero(t.ImgZRotateDegree) || t.ImgMirrorX != 0 || !IsOne(t.ImgScaleX) || !IsOne(t.ImgScaleY) ||
         t.ImgShiftX != 0 || t.ImgShiftY != 0;
}

// ---------------------------------------------------------------------------------------
// Fitting

namespace {
// Stores the canvas rectangle (ordered) with its centre and size.
void StoreCanvas(TRastView& v, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
  // Ordering comes first, since the centre, the sizes and the covered rectangle all build on min
  // <= max.
  if (minX > maxX) std::swap(minX, maxX);
  if (minY > maxY) std::swap(minY, maxY);
  v.ZCnvMinX = minX, v.ZCnvMinY = minY, v.ZCnvMaxX = maxX, v.ZCnvMaxY = maxY;
  // The sum is 64-bit to avoid overflow, and the halving drops the fraction: 0 to 799 has its
  // centre at 399, one pixel nearer the low side.
  v.ZCnvCX = static_cast<int32_t>((int64_t{minX} + maxX) / 2);
  v.ZCnvCY = static_cast<int32_t>((int64_t{minY} + maxY) / 2);
  // Both bounds belong to the canvas, hence the + 1: 0 to 799 is 800 pixels wide.
  v.ZCnvW = Clamp32(std::max<int64_t>(int64_t{maxX} - minX + 1, 1));
  v.ZCnvH = Clamp32(std::max<int64_t>(int64_t{maxY} - minY + 1, 1));
}

// Stores the scale (0 becomes 1) and derives the covered rectangle from the stored float.
void StoreScaleAndCover(TRastView& v, double aScale) {
  // The canvas box and ZCX, ZCY must be stored before this runs. The scale is read back as the
  // float the conversions use, so that the covered rectangle agrees with what they return.
  v.ScaleCanvasDivReal = static_cast<float>(aScale);
  if (IsZero(v.ScaleCanvasDivReal) || !std::isfinite(v.ScaleCanvasDivReal)) v.ScaleCanvasDivReal = 1;
  const double s = v.ScaleCanvasDivReal;
  // Each side is measured from the canvas centre separately, because the centre may sit half a
  // pixel off. Canvas 0 to 800, ZCX = 1000 and scale 2 cover 1000 - 200 to 1000 + 200, so ZW is
  // 401.
  v.ZMinX = Round(v.ZCX - (double(v.ZCnvCX) - v.ZCnvMinX) / s);
  v.ZMaxX = Round(v.ZCX + (double(v.ZCnvMaxX) - v.ZCnvCX) / s);
  v.ZMinY = Round(v.ZCY - (double(v.ZCnvCY) - v.ZCnvMinY) / s);
  v.ZMaxY = Round(v.ZCY + (double(v.ZCnvMaxY) - v.ZCnvCY) / s);
  v.ZW = Clamp32(Abs64(int64_t{v.ZMaxX} - v.ZMinX) + 1);
  v.ZH = Clamp32(Abs64(int64_t{v.ZMaxY} - v.ZMinY) + 1);
}
}  // namespace

// Fits a real rectangle into a canvas rectangle with one scale for both axes and a common centre.
// The V fields keep the rectangle asked for, the Z fields the usually larger one that the canvas
// shows at that scale. The view's rotation and mirror are left alone.
void TRastViewControler::RefreshView1(TRastView& aView, int32_t aVMinX, int32_t aVMinY, int32_t aVMaxX,
                                      int32_t aVMaxY, int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX,
                                      int32_t aCnvMaxY) const {
  if (aVMinX > aVMaxX) std::swap(aVMinX, aVMaxX);
  if (aVMinY > aVMaxY) std::swap(aVMinY, aVMaxY);
  // Counted with both ends and in 64 bits, so a rectangle of a single point still has size 1 and
  // can serve as a divisor.
  const int64_t dX = std::max<int64_t>(int64_t{aVMaxX} - aVMinX + 1, 1);
  const int64_t dY = std::max<int64_t>(int64_t{aVMaxY} - aVMinY + 1, 1);
  aView.VMinX = aVMinX, aView.VMinY = aVMinY, aView.VMaxX = aVMaxX, aView.VMaxY = aVMaxY;
  StoreCanvas(aView, aCnvMinX, aCnvMinY, aCnvMaxX, aCnvMaxY);
  aView.ZCX = static_cast<int32_t>((int64_t{aVMinX} + aVMaxX) / 2);
  aView.ZCY = static_cast<int32_t>((int64_t{aVMinY} + aVMaxY) / 2);
  const double cnvW = aView.ZCnvW, cnvH = aView.ZCnvH;
  // Takes the smaller of the two possible scales, so the whole rectangle fits. Real 0 to 999 by 0
  // to 499 on an 800 by 600 canvas: 1.33 is not above 2, so the scale is 800 / 1000 = 0.8. The
  // height has room to spare, and ZMinY to ZMaxY becomes -125 to 624.
  const double scale = (cnvW / cnvH > double(dX) / double(dY)) ? cnvH / double(dY) : cnvW / double(dX);
  StoreScaleAndCover(aView, scale);
}

void TRastViewControler::RefreshView1_FloatIn(TRastView& aView, double aVMinX, double aVMinY, double aVMaxX,
                                              double aVMaxY, int32_t aCnvMinX, int32_t aCnvMinY,
                                              int32_t aCnvMaxX, int32_t aCnvMaxY) const {
  if (aVMinX > aVMaxX) std::swap(aVMinX, aVMaxX);
  if (aVMinY > aVMaxY) std::swap(aVMinY, aVMaxY);
  // The + 1 follows the inclusive counting of the integer fit, and here widens the rectangle by
  // half a unit on each side: 10.2 to 20.2 has extent 11 and centre 15.2, so VMinX is 9.7 rounded
  // to 10 and VMaxX 20.7 rounded to 21.
  double eX = std::fabs(aVMaxX - aVMinX) + 1, eY = std::fabs(aVMaxY - aVMinY) + 1;
  // Written as a negation so that it also holds for NaN.
  if (!(eX > 0)) eX = 1;
  if (!(eY > 0)) eY = 1;
  const double cx = (aVMinX + aVMaxX) / 2, cy = (aVMinY + aVMaxY) / 2;
  aView.VMinX = Round(cx - eX / 2), aView.VMaxX = Round(cx + eX / 2);
  aView.VMinY = Round(cy - eY / 2), aView.VMaxY = Round(cy + eY / 2);
  aView.ZCX = Round(cx), aView.ZCY = Round(cy);
  StoreCanvas(aView, aCnvMinX, aCnvMinY, aCnvMaxX, aCnvMaxY);
  const double cnvW = aView.ZCnvW, cnvH = aView.ZCnvH;
  // The same choice of the smaller scale as in RefreshView1, with the comparison turned round. It
  // uses the unrounded extents, so fractions of a unit still count.
  const double scale = (eX / eY >= cnvW / cnvH) ? cnvW / eX : cnvH / eY;
  StoreScaleAndCover(aView, scale);
}

void TRastViewControler::RefreshView2(TRastView& aView, int32_t aVMinX, int32_t aVMinY, int32_t aVMaxX,
                                      int32_t aVMaxY) const {
  // Shows another real rectangle on the canvas the view already has, so that canvas must have been
  // set by an earlier fit.
  RefreshView1(aView, aVMinX, aVMinY, aVMaxX, aVMaxY, aView.ZCnvMinX, aView.ZCnvMinY, aView.ZCnvMaxX,
               aView.ZCnvMaxY);
}

void TRastViewControler::RefreshView3(TRastView& aView, int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX,
                                      int32_t aCnvMaxY) const {
  // Refits the rectangle asked for and not the covered one; otherwise each change of the canvas's
  // proportions would widen the view a little more.
  RefreshView1(aView, aView.VMinX, aView.VMinY, aView.VMaxX, aView.VMaxY, aCnvMinX, aCnvMinY, aCnvMaxX, aCnvMaxY);
}

void TRastViewControler::RefreshView4(TRastView& aView, double aCnvDivRealScale) const {
  // A zero scale would divide by zero here and store 0; it counts as 1 like every scale
  // taken from input.
  if (IsZero(aCnvDivRealScale) || !std::isfinite(aCnvDivRealScale)) aCnvDivRealScale = 1;
  // Works back from the scale to a rectangle: the canvas size divided by the scale, laid half and
  // half around the present centre.
  const double w = double(aView.ZCnvMaxX) - aView.ZCnvMinX + 1;
  const double h = double(aView.ZCnvMaxY) - aView.ZCnvMinY + 1;
  const int64_t a = Round64(w / aCnvDivRealScale / 2), b = Round64(h / aCnvDivRealScale / 2);
  RefreshView2(aView, Clamp32(aView.ZCX - a), Clamp32(aView.ZCY - b), Clamp32(aView.ZCX + a),
               Clamp32(aView.ZCY + b));
  // The fit counts both ends and so misses the scale slightly: 800 pixels at scale 2 give 200
  // units each way, 401 in all, and 800 / 401 is about 1.995. The requested value is therefore put
  // back after the fit.
  aView.ScaleCanvasDivReal = static_cast<float>(aCnvDivRealScale);
  if (IsZero(aView.ScaleCanvasDivReal)) aView.ScaleCanvasDivReal = 1;
}

void TRastViewControler::RefreshView5(TRastView& aView, double aCnvDivRealScale, int32_t aCnvW, int32_t aCnvH,
                                      const TPoint* PViewCXY) const {
  // Unlike RefreshView4, which takes a zero scale as 1, this leaves the view as it was.
  if (IsZero(aCnvDivRealScale) || !std::isfinite(aCnvDivRealScale)) return;
  const double w = aCnvW / aCnvDivRealScale, h = aCnvH / aCnvDivRealScale;
  // With a centre point the view is laid around it; without one it starts at real (0, 0), so 800
  // pixels at scale 2 ask for 0 to 400.
  if (PViewCXY != nullptr) {
    const double cx = PViewCXY->X, cy = PViewCXY->Y;
    RefreshView1(aView, Round(cx - w / 2), Round(cy - h / 2), Round(cx + w / 2), Round(cy + h / 2), 0, 0,
                 Clamp32(int64_t{aCnvW} - 1), Clamp32(int64_t{aCnvH} - 1));
  } else {
    RefreshView1(aView, 0, 0, Round(w), Round(h), 0, 0, Clamp32(int64_t{aCnvW} - 1), Clamp32(int64_t{aCnvH} - 1));
  }
  // Replaces the fitted scale by the requested one, for the same reason as in RefreshView4.
  aView.ScaleCanvasDivReal = static_cast<float>(aCnvDivRealScale);
  if (IsZero(aView.ScaleCanvasDivReal)) aView.ScaleCanvasDivReal = 1;
}

// ---------------------------------------------------------------------------------------
// Points

TViewQuickTerms TRastViewControler::QuickTermsImageTo(const TRastView& aView,
                                                      const TImageTransform* pImgTransform) const {
  // Without a transform the image terms keep their initial values and only the view's are worked
  // out.
  TViewQuickTerms q;
  if (pImgTransform != nullptr) {
    const double r = double(pImgTransform->ImgZRotateDegree) * kDegToRad;
    // Mirroring about a vertical line at c is 2c - x, so the doubled centre can be prepared along
    // with the sine and cosine.
    q.ImgCos = std::cos(r), q.ImgSin = std::sin(r), q._2CX = 2.0 * pImgTransform->ImgRotMrCX;
  }
  const double r = double(aView.ViewDegree) * kDegToRad;
  q.ViewCos = std::cos(r), q.ViewSin = std::sin(r), q._2ViewCX = 2.0 * aView.ZCnvCX;
  return q;
}

TViewQuickTerms TRastViewControler::QuickTermsCanvasTo(const TRastView& aView,
                                                       const TImageTransform* pImgTransform) const {
  TViewQuickTerms q;
  if (pImgTransform != nullptr) {
    // Negated angles undo the rotations. Terms made here fit only the way from canvas to image,
    // those of QuickTermsImageTo only the way to the canvas; mixing them up would rotate the wrong
    // way.
    const double r = -double(pImgTransform->ImgZRotateDegree) * kDegToRad;
    q.ImgCos = std::cos(r), q.ImgSin = std::sin(r), q._2CX = 2.0 * pImgTransform->ImgRotMrCX;
  }
  const double r = -double(aView.ViewDegree) * kDegToRad;
  q.ViewCos = std::cos(r), q.ViewSin = std::sin(r), q._2ViewCX = 2.0 * aView.ZCnvCX;
  return q;
}

void TRastViewControler::ImageToRealXY(const TImageTransform* pImgTransform, int32_t imgX, int32_t imgY,
                                       TPoint& rlXY) const {
  // No transform means that image and real coordinates coincide.
  if (pImgTransform == nullptr) {
    rlXY = {imgX, imgY};
    return;
  }
  const double r = double(pImgTransform->ImgZRotateDegree) * kDegToRad;
  double x, y;
  ImageToRealF(*pImgTransform, std::cos(r), std::sin(r), ImageRotated(*pImgTransform), imgX, imgY, x, y);
  // Rounding waits until after the last step, so the errors of the separate steps do not add up.
  rlXY = {Round(x), Round(y)};
}

void TRastViewControler::RealToImageXY(const TImageTransform* pImgTransform, int32_t rlX, int32_t rlY,
                                       TPoint& imgXY) const {
  if (pImgTransform == nullptr) {
    imgXY = {rlX, rlY};
    return;
  }
  // The angle is negated here because RealToImageF expects the cosine and sine of the reverse
  // rotation.
  const double r = -double(pImgTransform->ImgZRotateDegree) * kDegToRad;
  double x, y;
  RealToImageF(*pImgTransform, std::cos(r), std::sin(r), ImageRotated(*pImgTransform), rlX, rlY, x, y);
  imgXY = {Round(x), Round(y)};
}

void TRastViewControler::RealToCanvasXY(const TRastView& aView, int32_t rlX, int32_t rlY, TPoint& cnvXY) const {
  // Works out the trigonometry on each call. For many points of one view it pays to make the terms
  // once and call the _Quick form, as the MinMax methods do.
  RealToCanvasXY_Quick(aView, QuickTermsImageTo(aView, nullptr), rlX, rlY, cnvXY);
}

void TRastViewControler::CanvasToRealXY(const TRastView& aView, int32_t cnvX, int32_t cnvY, TPoint& rlXY) const {
  CanvasToRealXY_Quick(aView, QuickTermsCanvasTo(aView, nullptr), cnvX, cnvY, rlXY);
}

void TRastViewControler::ImageToCanvasXY(const TRastView& aView, const TImageTransform* pImgTransform, int32_t imgX,
                                         int32_t imgY, TPoint& cnvXY) const {
  // The same transform must go into the terms and into the conversion, as the terms hold its angle
  // and mirror centre.
  ImageToCanvasXY_Quick(aView, pImgTransform, QuickTermsImageTo(aView, pImgTransform), imgX, imgY, cnvXY);
}

void TRastViewControler::CanvasToImageXY(const TRastView& aView, const TImageTransform* pImgTransform, int32_t cnvX,
                                         int32_t cnvY, TPoint& imgXY) const {
  CanvasToImageXY_Quick(aView, pImgTransform, QuickTermsCanvasTo(aView, pImgTransform), cnvX, cnvY, imgXY);
}

void TRastViewControler::CanvasToRealXY_TFPoint(const TRastView& aView, double cnvX, double cnvY,
                                                TFPoint& rlXY) const {
  // The real result stays in floating point, so several canvas pixels inside one real unit remain
  // distinct when zoomed in.
  const TViewQuickTerms q = QuickTermsCanvasTo(aView, nullptr);
  CanvasToRealF(aView, q.ViewCos, q.ViewSin, ViewRotated(aView), cnvX, cnvY, rlXY.X, rlXY.Y);
}

// The four single-axis conversions look only at centre and scale. They match the XY forms only
// while the view is neither rotated nor mirrored, because a rotation makes each result depend on
// both coordinates.
int32_t TRastViewControler::RealToCanvasX(const TRastView& aView, int32_t rlX) const {
  return Round(aView.ZCnvCX + (double(rlX) - aView.ZCX) * double(aView.ScaleCanvasDivReal));
}
int32_t TRastViewControler::RealToCanvasY(const TRastView& aView, int32_t rlY) const {
  return Round(aView.ZCnvCY + (double(rlY) - aView.ZCY) * double(aView.ScaleCanvasDivReal));
}
int32_t TRastViewControler::CanvasToRealX(const TRastView& aView, int32_t cnvX) const {
  return Round(aView.ZCX + (double(cnvX) - aView.ZCnvCX) / double(aView.ScaleCanvasDivReal));
}
int32_t TRastViewControler::CanvasToRealY(const TRastView& aView, int32_t cnvY) const {
  return Round(aView.ZCY + (double(cnvY) - aView.ZCnvCY) / double(aView.ScaleCanvasDivReal));
}

void TRastViewControler::RealToCanvasXY_Quick(const TRastView& aView, const TViewQuickTerms& aTerms, int32_t rlX,
                                              int32_t rlY, TPoint& cnvXY) const {
  // A real point is treated as an image point without a transform, so both kinds of conversion
  // share one calculation.
  ImageToCanvasXY_Quick(aView, nullptr, aTerms, rlX, rlY, cnvXY);
}

void TRastViewControler::CanvasToRealXY_Quick(const TRastView& aView, const TViewQuickTerms& aTerms, int32_t cnvX,
                                              int32_t cnvY, TPoint& rlXY) const {
  CanvasToImageXY_Quick(aView, nullptr, aTerms, cnvX, cnvY, rlXY);
}

// ---------------------------------------------------------------------------------------
// Sizes and displacements

int32_t TRastViewControler::RealToCanvasSize(const TRastView& aView, int32_t aSize) const {
  // A size is a plain length: no centre, no rotation and none of the + 1 used for inclusive
  // rectangles.
  return Round(double(aSize) * double(aView.ScaleCanvasDivReal));
}

int32_t TRastViewControler::CanvasToRealSize(const TRastView& aView, int32_t aSize) const {
  return Round(double(aSize) / double(aView.ScaleCanvasDivReal));
}

void TRastViewControler::CanvasToRealDXY(const TRastView& aView, int32_t cnvDX, int32_t cnvDY, TPoint& rlDXY) const {
  // The size is converted without its sign, which is put back afterwards, so moves left and right
  // round alike: at scale 4, 11 gives 3 and -11 gives -3.
  auto signedSize = [&](int32_t d) {
    const int32_t m = CanvasToRealSize(aView, Clamp32(Abs64(d)));
    return d < 0 ? -m : m;
  };
  rlDXY = {signedSize(cnvDX), signedSize(cnvDY)};
}

void TRastViewControler::CanvasToImageDXY(const TRastView& aView, const TImageTransform* pImgTransform,
                                          int32_t cnvDX, int32_t cnvDY, TPoint& imgDXY) const {
  TPoint rl;
  // This step already rounds to whole real units, so a move of one pixel at scale 4 (0.25) comes
  // out as 0, whatever the image scale.
  CanvasToRealDXY(aView, cnvDX, cnvDY, rl);
  double x = rl.X, y = rl.Y;
  // A displacement has no position, so mirroring only flips the sign of x, the rotations turn
  // about (0, 0) and the shifts drop out.
  if (aView.ViewMirrorX != 0) x = -x;
  if (ViewRotated(aView)) {
    const double r = -double(aView.ViewDegree) * kDegToRad;
    Rotate(0, 0, x, y, std::cos(r), std::sin(r), x, y);
  }
  if (pImgTransform != nullptr) {
    const TImageTransform& t = *pImgTransform;
    // The image transform is undone in the order of RealToImageF: mirror, rotation, then scale.
    if (t.ImgMirrorX != 0) x = -x;
    if (ImageRotated(t)) {
      const double r = -double(t.ImgZRotateDegree) * kDegToRad;
      Rotate(0, 0, x, y, std::cos(r), std::sin(r), x, y);
    }
    x /= double(t.ImgScaleX);
    y /= double(t.ImgScaleY);
  }
  imgDXY = {Round(x), Round(y)};
}

// ---------------------------------------------------------------------------------------
// Rectangles

void TRastViewControler::ImageToCanvasMinMax(const TRastView& aView, const TImageTransform* pImgTransform,
                                             int32_t minX, int32_t minY, int32_t maxX, int32_t maxY,
                                             int32_t& nMinX, int32_t& nMinY, int32_t& nMaxX,
                                             int32_t& nMaxY) const {
  // One set of terms serves all four corners.
  const TViewQuickTerms q = QuickTermsImageTo(aView, pImgTransform);
  CornerBox(
      minX, minY, maxX, maxY,
      [&](int32_t x, int32_t y, TPoint& p) { ImageToCanvasXY_Quick(aView, pImgTransform, q, x, y, p); }, nMinX,
      nMinY, nMaxX, nMaxY);
}

void TRastViewControler::CanvasToImageMinMax(const TRastView& aView, const TImageTransform* pImgTransform,
                                             int32_t minX, int32_t minY, int32_t maxX, int32_t maxY,
                                             int32_t& nMinX, int32_t& nMinY, int32_t& nMaxX,
                                             int32_t& nMaxY) const {
  // Under a rotation the result is the upright box around the turned rectangle, so it can take in
  // image points that lie outside the canvas rectangle.
  const TViewQuickTerms q = QuickTermsCanvasTo(aView, pImgTransform);
  CornerBox(
      minX, minY, maxX, maxY,
      [&](int32_t x, int32_t y, TPoint& p) { CanvasToImageXY_Quick(aView, pImgTransform, q, x, y, p); }, nMinX,
      nMinY, nMaxX, nMaxY);
}

void TRastViewControler::RealToCanvasMinMax(const TRastView& aView, int32_t minX, int32_t minY, int32_t maxX,
                                            int32_t maxY, int32_t& nMinX, int32_t& nMinY, int32_t& nMaxX,
                                            int32_t& nMaxY) const {
  // The null transform makes image and real the same, here and in the opposite method below.
  ImageToCanvasMinMax(aView, nullptr, minX, minY, maxX, maxY, nMinX, nMinY, nMaxX, nMaxY);
}

void TRastViewControler::CanvasToRealMinMax(const TRastView& aView, int32_t minX, int32_t minY, int32_t maxX,
                                            int32_t maxY, int32_t& nMinX, int32_t& nMinY, int32_t& nMaxX,
                                            int32_t& nMaxY) const {
  CanvasToImageMinMax(aView, nullptr, minX, minY, maxX, maxY, nMinX, nMinY, nMaxX, nMaxY);
}

void TRastViewControler::ImageToRealMinMax(const TImageTransform* pImgTransform, int32_t minX, int32_t minY,
                                           int32_t maxX, int32_t maxY, int32_t& nMinX, int32_t& nMinY,
                                           int32_t& nMaxX, int32_t& nMaxY) const {
  if (pImgTransform == nullptr) {
    // Even without a transform the bounds come back ordered, as they do on the other path.
    nMinX = std::min(minX, maxX), nMaxX = std::max(minX, maxX);
    nMinY = std::min(minY, maxY), nMaxY = std::max(minY, maxY);
    return;
  }
  const TImageTransform& t = *pImgTransform;
  // Scaling is done here in double, and min and max keep the box ordered when a negative scale
  // turns it over.
  const double sx = t.ImgScaleX, sy = t.ImgScaleY;
  // Geometry rectangles are y-up: Top holds the larger Y.
  TFRect box{std::min(minX * sx, maxX * sx), std::max(minY * sy, maxY * sy), std::max(minX * sx, maxX * sx),
             std::min(minY * sy, maxY * sy)};
  if (ImageRotated(t)) {
    TFRect rotated;
    TM2dManager::Instance()->RotateRect_Degree(t.ImgRotMrCX, t.ImgRotMrCY, box, t.ImgZRotateDegree, rotated);
    box = rotated;
  }
  // Mirroring swaps the sides: the new left comes from the old right. With the centre at 50, a box
  // from 10 to 30 becomes 70 to 90.
  double x0 = box.Left, x1 = box.Right;
  if (t.ImgMirrorX != 0) {
    x0 = 2.0 * t.ImgRotMrCX - box.Right;
    x1 = 2.0 * t.ImgRotMrCX - box.Left;
  }
  // The shift goes on last, after the mirror, in the same order as ImageToRealF, and only then are
  // the sides rounded.
  const int32_t ax = Round(x0 + t.ImgShiftX), bx = Round(x1 + t.ImgShiftX);
  const int32_t ay = Round(box.Bottom + t.ImgShiftY), by = Round(box.Top + t.ImgShiftY);
  nMinX = std::min(ax, bx), nMaxX = std::max(ax, bx);
  nMinY = std::min(ay, by), nMaxY = std::max(ay, by);
}

void TRastViewControler::RealToImageMinMax(const TImageTransform* pImgTransform, int32_t minX, int32_t minY,
                                           int32_t maxX, int32_t maxY, int32_t& nMinX, int32_t& nMinY,
                                           int32_t& nMaxX, int32_t& nMaxY) const {
  // A missing transform needs no branch here: RealToImageXY copies the corners and the box puts
  // them in order.
  CornerBox(
      minX, minY, maxX, maxY, [&](int32_t x, int32_t y, TPoint& p) { RealToImageXY(pImgTransform, x, y, p); },
      nMinX, nMinY, nMaxX, nMaxY);
}

// ---------------------------------------------------------------------------------------
// Navigation

void TRastViewControler::ViewAt(TRastView& aView, const TPoint& rlXY) const {
  // Moves the centre and lets the rectangles follow; canvas, scale, ZW and ZH stay as they are.
  aView.ZCX = rlXY.X;
  aView.ZCY = rlXY.Y;
  // An even ZW of 750 gives 375 on both sides, a span of 751 counted with both ends. As ZW itself
  // is not recomputed, repeated moves do not make the view grow.
  aView.ZMinX = Clamp32(int64_t{aView.ZCX} - aView.ZW / 2);
  aView.ZMaxX = Clamp32(int64_t{aView.ZCX} + aView.ZW / 2);
  aView.ZMinY = Clamp32(int64_t{aView.ZCY} - aView.ZH / 2);
  aView.ZMaxY = Clamp32(int64_t{aView.ZCY} + aView.ZH / 2);
  // The requested rectangle moves along, so that a later RefreshView3 refits the place now shown
  // and not the earlier one.
  aView.VMinX = aView.ZMinX, aView.VMaxX = aView.ZMaxX, aView.VMinY = aView.ZMinY, aView.VMaxY = aView.ZMaxY;
}

void TRastViewControler::ViewLeft(TRastView& aView, double aStepRatio) const {
  // The step is a share of the covered width: 0.25 of 401 moves 100 real units. Moves follow the
  // real axes, whatever the view's rotation or mirror.
  ViewAt(aView, {Clamp32(int64_t{aView.ZCX} - Round(aView.ZW * aStepRatio)), aView.ZCY});
}
void TRastViewControler::ViewRight(TRastView& aView, double aStepRatio) const {
  ViewAt(aView, {Clamp32(int64_t{aView.ZCX} + Round(aView.ZW * aStepRatio)), aView.ZCY});
}
void TRastViewControler::ViewUp(TRastView& aView, double aStepRatio) const {
  // Real y grows downwards on an unrotated canvas, so moving up lowers ZCY.
  ViewAt(aView, {aView.ZCX, Clamp32(int64_t{aView.ZCY} - Round(aView.ZH * aStepRatio))});
}
void TRastViewControler::ViewDown(TRastView& aView, double aStepRatio) const {
  ViewAt(aView, {aView.ZCX, Clamp32(int64_t{aView.ZCY} + Round(aView.ZH * aStepRatio))});
}

void TRastViewControler::ViewLimit(TRastView& aView, int32_t aMinX, int32_t aMinY, int32_t aMaxX,
                                   int32_t aMaxY) const {
  // std::clamp is undefined when its lower bound exceeds the upper, so the limits are ordered
  // first.
  if (aMinX > aMaxX) std::swap(aMinX, aMaxX);
  if (aMinY > aMaxY) std::swap(aMinY, aMaxY);
  // The centre is what gets limited; the view's edges may still reach past the rectangle.
  ViewAt(aView, {std::clamp(aView.ZCX, aMinX, aMaxX), std::clamp(aView.ZCY, aMinY, aMaxY)});
}

namespace {
// The zoom step: the covered rectangle at the new scale, refitted. False (view unchanged)
// when that rectangle would leave the int32 range.
bool ZoomBy(const TRastViewControler& c, TRastView& v, double aFactor) {
  // A view covering fewer than 5 real units in either direction is left unchanged.
  if (v.ZW < 5 || v.ZH < 5) return false;
  // All the work is done on a copy, so each early return leaves the caller's view untouched.
  TRastView z = v;
  z.ScaleCanvasDivReal = static_cast<float>(double(v.ScaleCanvasDivReal) * aFactor);
  if (IsZero(z.ScaleCanvasDivReal) || !std::isfinite(z.ScaleCanvasDivReal)) return false;
  const double s = z.ScaleCanvasDivReal;
  // The same values CanvasToRealX and CanvasToRealY will give below, computed first in double,
  // where they cannot overflow.
  const double bounds[4] = {z.ZCX + (0.0 - z.ZCnvCX) / s, z.ZCY + (0.0 - z.ZCnvCY) / s,
                            z.ZCX + (double(z.ZCnvW) - 1 - z.ZCnvCX) / s, z.ZCY + (double(z.ZCnvH) - 1 - z.ZCnvCY) / s};
  for (double b : bounds)
    if (!(std::fabs(std::nearbyint(b)) < 1073741823.0)) return false;  // room for |max - min| + 1
  // The corners are rounded to whole units and fitted again, so the stored scale only comes near
  // the factor. The initial view of 801 by 601 zoomed by 1.2 covers 67 to 733 by 50 to 550, and
  // the refit stores 601 / 501, about 1.1996.
  c.RefreshView2(z, c.CanvasToRealX(z, 0), c.CanvasToRealY(z, 0), c.CanvasToRealX(z, z.ZCnvW - 1),
                 c.CanvasToRealY(z, z.ZCnvH - 1));
  v = z;
  return true;
}
}  // namespace

// The two factors are not each other's inverse: one step in and one step out leave about 0.96 of
// the scale. A refused step passes without notice.
void TRastViewControler::ViewZoomIn(TRastView& aView) const { ZoomBy(*this, aView, 1.2); }
void TRastViewControler::ViewZoomOut(TRastView& aView) const { ZoomBy(*this, aView, 0.8); }

// ---------------------------------------------------------------------------------------
// View lists

void TRastViewControler::Add_TRastView(TList* aViewList, const TRastView& aView) const {
  if (aViewList == nullptr) return;
  // The list gets its own heap copy. The smart pointer gives up the record only after Add has
  // returned, so it is freed if Add throws.
  auto record = std::make_unique<TRastView>(aView);
  aViewList->Add(record.get());
  record.release();
}

void TRastViewControler::Del_TRastView(TList* aViewList, int32_t aDelID) const {
  if (aViewList == nullptr || aDelID < 0 || aDelID >= aViewList->Count()) return;
  // The record is freed through its real type before its slot goes, because the list holds only an
  // untyped pointer. Pointers to it kept elsewhere are invalid from here on.
  delete static_cast<PRastView>(aViewList->Get(aDelID));
  aViewList->Delete(aDelID);
}

void TRastViewControler::Clear_TRastViewList(TList* aViewList) const {
  if (aViewList == nullptr) return;
  // Frees the records first, as emptying the list would lose the only pointers it has to them.
  for (int32_t i = 0; i < aViewList->Count(); ++i) delete static_cast<PRastView>(aViewList->Get(i));
  aViewList->Clear();
}

// ---------------------------------------------------------------------------------------
// The view history file

std::string TRastViewControler::ViewHistoryLine(const TRastView& v) const {
  std::string line;
  line.reserve(200);
  // This order is the file format: ParseViewHistoryLine fills its fields by position, so the two
  // lists may only change together.
  for (int32_t f : {v.VMinX, v.VMinY, v.VMaxX, v.VMaxY, v.ZMinX, v.ZMinY, v.ZMaxX, v.ZMaxY, v.ZW, v.ZH, v.ZCX,
                    v.ZCY, v.ZCnvMinX, v.ZCnvMinY, v.ZCnvMaxX, v.ZCnvMaxY, v.ZCnvW, v.ZCnvH, v.ZCnvCX, v.ZCnvCY})
    AppendInt(line, f);
  // Five decimals are kept, so a scale of 0.123456 comes back as 0.12346.
  AppendReal5(line, v.ScaleCanvasDivReal);
  AppendReal5(line, v.ViewDegree);
  AppendInt(line, v.ViewMirrorX);
  return line;
}

bool TRastViewControler::ParseViewHistoryLine(const std::string& aLine, TRastView& aView) const {
  // The fields as the string manager's GetNextField gives them with "," as divider (a run of
  // commas divides once, so no field is empty), read in place rather than copied out.
  std::array<std::string_view, kHistoryFields> fields;
  int32_t count = 0;
  const std::string_view line(aLine);
  size_t pos = 0;
  // Reading stops after 23 fields, so anything further on the line is ignored.
  while (count < kHistoryFields) {
    pos = line.find_first_not_of(',', pos);
    if (pos == std::string_view::npos) break;
    // The last field may end without a comma; find then returns npos, which is cut down to the
    // line's length.
    const size_t stop = std::min(line.find(',', pos), line.size());
    fields[static_cast<size_t>(count++)] = line.substr(pos, stop - pos);
    pos = stop;
  }
  if (count < kHistoryFields) return false;
  TRastView v{};
  // Targets in the order ViewHistoryLine writes them.
  int32_t* ints[20] = {&v.VMinX,    &v.VMinY,    &v.VMaxX,    &v.VMaxY,    &v.ZMinX, &v.ZMinY, &v.ZMaxX,
                       &v.ZMaxY,    &v.ZW,       &v.ZH,       &v.ZCX,      &v.ZCY,   &v.ZCnvMinX,
                       &v.ZCnvMinY, &v.ZCnvMaxX, &v.ZCnvMaxY, &v.ZCnvW,    &v.ZCnvH, &v.ZCnvCX, &v.ZCnvCY};
  for (size_t i = 0; i < 20; ++i)
    if (!ReadIntField(fields[i], *ints[i])) return false;
  if (!ReadFloatField(fields[20], v.ScaleCanvasDivReal) || !ReadFloatField(fields[21], v.ViewDegree) ||
      !ReadIntField(fields[22], v.ViewMirrorX))
    return false;
  // Five decimals store scales below 0.000005 as 0; a zero scale counts as 1.
  if (IsZero(v.ScaleCanvasDivReal)) v.ScaleCanvasDivReal = 1;
  // Only a completely parsed line reaches the caller; on failure aView keeps its old contents.
  aView = v;
  return true;
}

bool TRastViewControler::LoadViewHistry0(TList* aViewList, const std::string& aFn) {
  if (aViewList == nullptr) return false;
  // The list is emptied before the file is looked for, so a missing file also leaves it empty.
  Clear_TRastViewList(aViewList);
  if (!FileExists(aFn)) return false;
  struct TFinish {
    const TRastViewControler& c;
    // The destructor resets the progress display on each way out from here on, exceptions
    // included. Declared before the cursor guard and the reader, it runs after both are gone.
    ~TFinish() {
      if (c.OnRunningProgress) c.OnRunningProgress("", 0, nullptr);
    }
  } finish{*this};
  TCursorGuard cursor;
  TTextFileReader reader(aFn);
  // Held to at least 1 because an empty file would otherwise make the percentage divide by zero.
  const int64_t total = std::max<int64_t>(Round64(GetFileSizeMB(aFn) * 1048576.0), 1);
  const std::string caption = std::string(kWordOpen) + " VHI...";
  int64_t sum = 0, lines = 0;
  std::string line;
  while (reader.ReadLine(line)) {
    sum += static_cast<int64_t>(line.size());
    // Lines are counted whether or not a handler is set, as the increment stands on the left of
    // the &&.
    if (++lines % kProgressEveryLines == 0 && OnRunningProgress) {
      // Starts from 1, so 500000 of 2000000 characters report 26 and the end can report 101; the
      // clamp below only keeps the value within a byte.
      const int32_t percent = Round(double(sum) / double(total) * 100) + 1;
      OnRunningProgress(caption, static_cast<uint8_t>(std::clamp(percent, 0, 255)), nullptr);
    }
    TRastView v;
    // A line that does not parse is shown to the user and skipped; loading goes on with the next.
    if (ParseViewHistoryLine(line, v))
      Add_TRastView(aViewList, v);
    else
      ShowMessage(line);
  }
  // Success means at least one view was read, even if other lines were refused.
  return aViewList->Count() > 0;
}

bool TRastViewControler::SaveViewHistry0(TList* aViewList, const std::string& aFn) {
  // An empty list is refused before the writer is made, so an existing file is not replaced by an
  // empty one.
  if (aViewList == nullptr || aViewList->Count() == 0) return false;
  struct TFinish {
    const TRastViewControler& c;
    ~TFinish() {
      if (c.OnRunningProgress) c.OnRunningProgress("", 0, nullptr);
    }
  } finish{*this};
  TCursorGuard cursor;
  const auto start = std::chrono::steady_clock::now();
  if (OnOutputLogInfo)
    OnOutputLogInfo(std::string("*** ") + kWordSave + " [ View " + kWordData + " ] -> " + aFn);
  TTextFileWriter writer(aFn);
  for (int32_t i = 0; i < aViewList->Count(); ++i) {
    const auto* v = static_cast<const TRastView*>(aViewList->Get(i));
    // Empty list slots are left out, so the file can hold fewer lines than the list has entries.
    if (v != nullptr) writer.WriteLine(ViewHistoryLine(*v));
  }
  // Committed before the success lines are logged, so an exception here would keep them from
  // appearing.
  writer.Commit();
  if (OnOutputLogInfo) {
    OnOutputLogInfo(ElapsedLine(start));
    OnOutputLogInfo(std::string("*** ") + kWordSave + " " + aFn + " " + kWordSuccess);
    OnOutputLogInfo(" ");
  }
  return true;
}

bool TRastViewControler::LoadViewHistry1(TList* aViewList, std::string& aFn) {
  // Cleared up front, so a cancelled dialog returns an empty name. Once a file is chosen the name
  // stays set, even when loading then fails.
  aFn.clear();
  TFileDialogRequest request;
  request.Title = std::string(kWordOpen) + " View " + kWordFile;
  request.Filter = kViewFileFilter;
  request.FilterIndex = 1;
  if (!ExecuteOpenDialog(request)) return false;
  aFn = request.FileName;
  return LoadViewHistry0(aViewList, aFn);
}

bool TRastViewControler::SaveViewHistry1(TList* aViewList, std::string& aFn) {
  aFn.clear();
  TFileDialogRequest request;
  request.Title = std::string(kWordSave) + " View " + kWordFile;
  request.Filter = kViewFileFilter;
  request.FilterIndex = 1;
  if (!ExecuteSaveDialog(request)) return false;
  // The extension is forced whatever was typed: "a" and "a.txt" both become "a.vhi". This happens
  // after the dialog has closed, and the caller gets the changed name back in aFn.
  aFn = std::filesystem::path(request.FileName).replace_extension(".vhi").string();
  return SaveViewHistry0(aViewList, aFn);
}
