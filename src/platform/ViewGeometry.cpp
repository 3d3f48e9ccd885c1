// The picture's place in its view and the way back for the mouse.
#include "platform/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace plat {

View makeView(int clientW, int clientH, int windowW, int windowH, int pixelW, int pixelH) {
    View v;
    v.clientW = clientW;
    v.clientH = clientH;
    v.windowW = windowW;
    v.windowH = windowH;
    v.pixelW = pixelW;
    v.pixelH = pixelH;
    // An empty client or view leaves the picture empty, which viewToClient takes as a sign to pass
    // coordinates through unscaled.
    if (clientW <= 0 || clientH <= 0 || pixelW <= 0 || pixelH <= 0) return v;
    // The tighter axis decides: a 640x480 client in 1920x1200 pixels gets min(3, 2.5) = 2.5, so a
    // 1600x1200 picture at x = 160.
    double s = std::min(double(pixelW) / clientW, double(pixelH) / clientH);
    double k = std::round(s);
    int w, h;
    if (k >= 1 && std::fabs(s - k) < 1e-9) {
        w = clientW * int(k);
        h = clientH * int(k);
    } else {
        v.wholeFactor = false;
        w = std::min(pixelW, std::max(1, int(std::lround(clientW * s))));
        h = std::min(pixelH, std::max(1, int(std::lround(clientH * s))));
    }
    int x = (pixelW - w) / 2, y = (pixelH - h) / 2;
    v.picture = Rect{x, y, x + w, y + h};
    return v;
}

Point viewToClient(const View& v, int x, int y) {
    if (v.picture.empty()) return Point{x, y};
    // The centre of the desktop unit, in view pixels.
    double px = (x + 0.5) * (v.windowW > 0 ? double(v.pixelW) / v.windowW : 1.0);
    double py = (y + 0.5) * (v.windowH > 0 ? double(v.pixelH) / v.windowH : 1.0);
    double cx = (px - v.picture.left) * v.clientW / v.picture.width();
    double cy = (py - v.picture.top) * v.clientH / v.picture.height();
    // Floor, not truncation, keeps a point just left of the picture at -1 instead of 0, and the
    // clamp keeps the cast to int in range.
    auto clampInt = [](double d) { return int(std::clamp(std::floor(d), -1e9, 1e9)); };
    return Point{clampInt(cx), clampInt(cy)};
}

int fittingFactor(int clientW, int clientH, int areaW, int areaH, double fraction) {
    if (clientW <= 0 || clientH <= 0) return 1;
    // The cast rounds down: 640x480 in 1920x1080 at 0.85 gives min(2.55, 1.91), so 1.
    int k = int(std::min(areaW * fraction / clientW, areaH * fraction / clientH));
    return std::max(k, 1);
}

}  // namespace plat
