/*
 * Composes world transforms, in the row-vector form the header gives, and checks them.
 */
#include "platform/imaging/metafile/device_context.h"

#include <cmath>

TXForm TXForm::Then(const TXForm& B) const {
    TXForm r;
    r.M11 = M11 * B.M11 + M12 * B.M21;
    r.M12 = M11 * B.M12 + M12 * B.M22;
    r.M21 = M21 * B.M11 + M22 * B.M21;
    r.M22 = M21 * B.M12 + M22 * B.M22;
    // The offset of this transform goes through B's linear part before B's own offset is added.
    r.Dx = Dx * B.M11 + Dy * B.M21 + B.Dx;
    r.Dy = Dx * B.M12 + Dy * B.M22 + B.Dy;
    return r;
}

bool TXForm::Usable() const {
    for (double v : {M11, M12, M21, M22, Dx, Dy})
        if (!std::isfinite(v) || std::fabs(v) > 1e12) return false;
    // A determinant of size 1e-18 or less counts as not invertible.
    const double det = M11 * M22 - M12 * M21;
    return std::isfinite(det) && std::fabs(det) > 1e-18;
}
