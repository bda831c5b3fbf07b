// A square root of a covariance from its symmetric eigendecomposition.
#include "stats/eigen_factor.hpp"

#include <cmath>
#include <limits>

#include <Eigen/Dense>

namespace {

using Matrix = Eigen::Matrix<Real, Eigen::Dynamic, Eigen::Dynamic>;

}  // namespace

EigenFactorReport EigenFactor(std::int32_t n, const ParamMatrix& C, ParamMatrix& L) {
    EigenFactorReport report;
    const Eigen::Index size = n;

    // 1. The eigendecomposition of C, from its lower triangle.
    Matrix c(size, size);
    for (std::int32_t r = 1; r <= n; ++r) {
        for (std::int32_t col = 1; col <= n; ++col) {
            c(r - 1, col - 1) = C(r, col);
        }
    }
    if (!c.allFinite()) {
        report.smallest = std::numeric_limits<Real>::quiet_NaN();
        report.largest = std::numeric_limits<Real>::quiet_NaN();
        return report;
    }
    const Eigen::SelfAdjointEigenSolver<Matrix> solver(c);
    if (solver.info() != Eigen::Success) {
        report.smallest = std::numeric_limits<Real>::quiet_NaN();
        report.largest = std::numeric_limits<Real>::quiet_NaN();
        return report;
    }
    const auto& values = solver.eigenvalues();  // ascending
    report.smallest = values(0);
    report.largest = values(size - 1);
    report.threshold = static_cast<Real>(n) * std::numeric_limits<Real>::epsilon() * report.largest;

    // 2. Refuse a largest eigenvalue that is not above 0 (no spread at
    //    all: the bound t is then 0 too) and an eigenvalue below -t;
    //    count those in [-t, 0).
    if (!(report.largest > 0.0L) || !(report.smallest >= -report.threshold)) {
        return report;
    }
    Matrix a = solver.eigenvectors();
    for (Eigen::Index j = 0; j < size; ++j) {
        if (values(j) < 0.0L) {
            ++report.zeroed;
        }
        a.col(j) *= values(j) > 0.0L ? std::sqrt(values(j)) : 0.0L;
    }

    // 3. A^T = Q R, so A A^T = R^T R and L = R^T is lower-triangular.
    const Eigen::HouseholderQR<Matrix> qr(a.transpose());
    const Matrix& packed = qr.matrixQR();
    for (std::int32_t r = 1; r <= n; ++r) {
        for (std::int32_t col = 1; col <= r; ++col) {
            L(r, col) = packed(col - 1, r - 1);
        }
    }
    report.factored = true;
    return report;
}

void InverseOfCovariance(std::int32_t n, const ParamMatrix& C, ParamMatrix& N) {
    const Eigen::Index size = n;
    N = MakeParamMatrix(n);
    Matrix c(size, size);
    for (std::int32_t r = 1; r <= n; ++r) {
        for (std::int32_t col = 1; col <= n; ++col) {
            c(r - 1, col - 1) = C(r, col);
        }
    }
    if (!c.allFinite()) {
        return;
    }
    Matrix inverse;
    const Eigen::LLT<Matrix> llt(c);
    if (llt.info() == Eigen::Success) {
        inverse = llt.solve(Matrix::Identity(size, size));
    } else {
        const Eigen::SelfAdjointEigenSolver<Matrix> solver(c);
        if (solver.info() != Eigen::Success) {
            return;
        }
        const auto& values = solver.eigenvalues();
        const Real bound = static_cast<Real>(n) * std::numeric_limits<Real>::epsilon() * values(size - 1);
        Eigen::Matrix<Real, Eigen::Dynamic, 1> reciprocal(size);
        for (Eigen::Index j = 0; j < size; ++j) {
            reciprocal(j) = values(j) > bound ? 1.0L / values(j) : 0.0L;
        }
        const Matrix& v = solver.eigenvectors();
        inverse = v * reciprocal.asDiagonal() * v.transpose();
    }
    for (std::int32_t r = 1; r <= n; ++r) {
        for (std::int32_t col = 1; col <= n; ++col) {
            // The two triangles made equal, as a normal matrix read is.
            N(r, col) = r >= col ? inverse(r - 1, col - 1) : inverse(col - 1, r - 1);
        }
    }
}
