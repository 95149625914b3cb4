// A small printer model for the suites: it replays path and shape
// operators under the page origin and scale and records every point and box
// they reach, in device units.
#pragma once

#include "gdi/xl_encoder.h"
#include "gdi/xl_tags.h"
#include "xldump.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace xlt {

// The page transform and current point of a printer, without rotation.
struct Printer {
    double ox = 0, oy = 0, sx = 1, sy = 1;
    double cx = 0, cy = 0;
    std::vector<std::pair<double, double>> points; // every point a path reached, in device units
    std::vector<std::array<double, 4>> boxes;
    int deepestScale = 1;

    void point(double ux, double uy) {
        cx = ox + sx * ux;
        cy = oy + sy * uy;
        points.push_back({cx, cy});
    }

    static double elem(const std::vector<uint8_t>& d, size_t i, int type) {
        switch (type) {
        case XL_POINTTYPE_UBYTE:
            return d[i];
        case XL_POINTTYPE_SBYTE:
            return (int8_t)d[i];
        case XL_POINTTYPE_UINT16:
            return (uint16_t)(d[i] | d[i + 1] << 8);
        default:
            return (int16_t)(d[i] | d[i + 1] << 8);
        }
    }

    void run(const xld::Dump& dump) {
        for (const auto& op : dump.ops) {
            auto v = [&](uint8_t id, size_t i) { return op.find(id)->value.at(i); };
            switch (op.tag) {
            case XLO_SetPageOrigin:
                ox += sx * v(XLA_PageOrigin, 0);
                oy += sy * v(XLA_PageOrigin, 1);
                break;
            case XLO_SetPageScale:
                sx *= v(XLA_PageScale, 0);
                sy *= v(XLA_PageScale, 1);
                deepestScale = std::max(deepestScale, (int)std::lround(sx));
                break;
            case XLO_SetCursor:
                point(v(XLA_Point, 0), v(XLA_Point, 1));
                break;
            case XLO_Rectangle:
            case XLO_RectanglePath:
            case XLO_Ellipse:
            case XLO_SetClipRectangle:
                boxes.push_back({ox + sx * v(XLA_BoundingBox, 0), oy + sy * v(XLA_BoundingBox, 1),
                                 ox + sx * v(XLA_BoundingBox, 2), oy + sy * v(XLA_BoundingBox, 3)});
                break;
            case XLO_LinePath:
            case XLO_LineRelPath:
            case XLO_BezierPath:
            case XLO_BezierRelPath: {
                if (op.find(XLA_EndPoint)) {
                    point(v(XLA_EndPoint, 0), v(XLA_EndPoint, 1));
                    break;
                }
                int type = (int)v(XLA_PointType, 0);
                size_t n = (size_t)v(XLA_NumberOfPoints, 0), w = type < 2 ? 1 : 2;
                bool rel = op.tag == XLO_LineRelPath || op.tag == XLO_BezierRelPath;
                bool bez = op.tag == XLO_BezierPath || op.tag == XLO_BezierRelPath;
                // Relative points count from the current point in user units.
                double bx = (cx - ox) / sx, by = (cy - oy) / sy;
                for (size_t i = 0; i < n; ++i) {
                    double x = elem(op.data, 2 * w * i, type),
                           y = elem(op.data, 2 * w * i + w, type);
                    if (rel) x += bx, y += by;
                    point(x, y);
                    if (!bez || i % 3 == 2) bx = x, by = y;
                    if (bez && i % 3 != 2) {
                        // Control points do not move the current point.
                        points.back() = {ox + sx * x, oy + sy * y};
                        cx = ox + sx * bx;
                        cy = oy + sy * by;
                    }
                }
                break;
            }
            default:
                break;
            }
        }
    }
};

} // namespace xlt
