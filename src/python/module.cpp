// orbclone._core: the program's readers and clone loop for Python.  The
// package (python/src/orbclone) wraps these calls; each value handed back
// is the program's 80-bit result rounded once to double.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "orbitfile/orbit_layout.hpp"
#include "run/arguments.hpp"
#include "python/in_process.hpp"
#include "system/processors.hpp"

namespace py = pybind11;

namespace {

// A failure with the program's own message; raised in Python as
// orbclone.errors.OrbcloneError.
struct OrbitCallFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A request and its orbit, prepared once and sampled or written as often
// as asked.
struct Prepared {
    // Kept beside the orbit because SampleInto and WriteCloneFileInProcess seed afresh from its
    // seed and method at each call: sampling twice gives the same rows, and the clone file holds
    // the same clones as the arrays.
    InProcessRequest request;
    InProcessOrbit orbit;
};

// Parameters count from 1 in ParamMatrix and from 0 in the array, so parameter 7 stands in row 6.
// It makes a Python object, so the caller must hold the GIL.
py::array_t<double> MatrixArray(const ParamMatrix& matrix, std::int32_t n) {
    py::array_t<double> out({n, n});
    auto view = out.mutable_unchecked<2>();
    for (std::int32_t r = 1; r <= n; ++r) {
        for (std::int32_t c = 1; c <= n; ++c) {
            view(r - 1, c - 1) = static_cast<double>(matrix(r, c));
        }
    }
    return out;
}

// What every answer tells of where the orbit came from.
void PutOrigin(py::dict& out, const OrbitOrigin& origin, const NominalOrbit& orbit) {
    // Bytes, not str: pybind11 decodes a str as UTF-8 and would raise on a designation that is not
    // valid UTF-8.
    out["designation"] = py::bytes(orbit.designation);
    out["element_set"] = std::string(ElementSetLabel(orbit.set));
    out["n"] = orbit.n;
    out["epoch"] = static_cast<double>(orbit.epoch);
    // The difference is taken in Real and then rounded. Rounding the full Julian date to double
    // first would lose digits that the smaller number can hold.
    out["epoch_mjd"] = static_cast<double>(orbit.epoch - kMjdZero);
    out["H"] = static_cast<double>(orbit.H);
    out["format"] = origin.format;
    out["block"] = origin.block;
    out["time_scale"] = origin.timeScale;
    out["frame"] = origin.frame;
    // A zero epoch means there is none to tell, and Python gets None. Both arms are made
    // py::object because the two sides of ?: need one type.
    out["orbit_epoch"] = origin.orbitEpoch != 0.0L ? py::object(py::float_(static_cast<double>(origin.orbitEpoch)))
                                                 : py::object(py::none());
    out["note"] = origin.note;
    out["extra_names"] = ExtraColumnNames(orbit);
}

py::dict ReadOrbit(const std::string& path, const std::string& record) {
    Result<OrbitRead> read;
    {
        // The GIL is released for the read alone, which touches no Python object. The block's end
        // takes it back before the failure is thrown or the dict is built.
        py::gil_scoped_release released;
        read = ReadInProcess(path, record);
    }
    if (!read.failure.empty()) {
        throw OrbitCallFailure(read.failure);
    }
    const NominalOrbit& orbit = read.value.orbit;
    py::dict out;
    PutOrigin(out, read.value.origin, orbit);
    // Either way the six come in the order FormColumnNames gives for kFit and this set, so names
    // and elements pair up by position.
    const SixElements six = orbit.set == ElementSet::kEquinoctial
                                ? SixElements{orbit.a, orbit.h, orbit.k, orbit.p, orbit.q, orbit.lambda}
                                : orbit.fit;
    std::vector<double> elements;
    for (const Real value : six) {
        elements.push_back(static_cast<double>(value));
    }
    // extraNominal is indexed by the parameter number itself, so the extras start at 7. With n = 8
    // elements has 8 entries while names has 6; the other two names are in extra_names.
    for (std::int32_t p = 7; p <= orbit.n; ++p) {
        elements.push_back(static_cast<double>(orbit.extraNominal[static_cast<std::size_t>(p)]));
    }
    out["names"] = FormColumnNames(CloneForm::kFit, orbit.set);
    out["elements"] = elements;
    out["covariance"] = MatrixArray(read.value.covariance, orbit.n);
    out["normal"] = MatrixArray(read.value.normal, orbit.n);
    return out;
}

Prepared Prepare(const std::string& path, const std::string& record, const std::string& method,
                 const std::string& factor, const std::string& sigma, std::int32_t count, std::uint64_t seed,
                 bool krn) {
    Prepared prepared;
    InProcessRequest& request = prepared.request;
    request.path = path;
    request.record = record;
    // The options' values read as the command line reads them (--sigma's
    // numbers in 80 bits from their text), with its words for a fault.
    for (const auto& [option, value] : {std::pair{"--method", method}, std::pair{"--factor", factor},
                                        std::pair{"--sigma", sigma}}) {
        // An empty text means the option was not given, and the default in request.sampling
        // stands.
        if (value.empty()) {
            continue;
        }
        if (Result<> parsed = ParseSamplingOption(option, value, request.sampling); !parsed.failure.empty()) {
            throw OrbitCallFailure(parsed.failure);
        }
    }
    // pybind11 has already refused a Python integer outside 32 bits here, and one outside 64
    // unsigned bits for the seed.
    request.count = count;
    request.seed = seed;
    request.krn = krn;
    Result<InProcessOrbit> orbit;
    {
        // The request is plain C++ data, so other Python threads can run while the orbit is read,
        // factored and its clones checked.
        py::gil_scoped_release released;
        orbit = PrepareInProcess(request);
    }
    if (!orbit.failure.empty()) {
        throw OrbitCallFailure(orbit.failure);
    }
    prepared.orbit = std::move(orbit.value);
    return prepared;
}

py::dict Facts(const Prepared& prepared) {
    py::dict out;
    PutOrigin(out, prepared.orbit.origin, prepared.orbit.prepared.orbit);
    out["count"] = prepared.orbit.prepared.count;
    // Replaces the note PutOrigin has just set from the file's origin with the one preparation
    // left, so this line must come after that call.
    out["note"] = prepared.orbit.prepared.note;
    return out;
}

// Any name but these three, the empty one included, gives the fit's own set; no name is refused.
CloneForm FormOf(const std::string& name) {
    if (name == "kep") return CloneForm::kKeplerian;
    if (name == "cart") return CloneForm::kCartesian;
    if (name == "com") return CloneForm::kCometary;
    return CloneForm::kFit;
}

std::vector<std::string> ColumnNames(const Prepared& prepared, const std::string& form) {
    return FormColumnNames(FormOf(form), prepared.orbit.prepared.orbit.set);
}

// offsets: the six elements, H, d2, code, parameters 7 to n, and for sigma
// points w_mean and w_cov, as byte offsets into a row of out.
void Sample(const Prepared& prepared, const std::string& form, py::array out, const std::vector<std::size_t>& offsets,
            std::size_t idOffset, std::size_t idWidth, const std::u32string& idPrefix, int threads) {
    const std::int32_t n = prepared.orbit.prepared.orbit.n;
    const bool sigma = prepared.request.sampling.method == Method::kSigma;
    // Six elements, H, d2 and code make 9, then come the n - 6 extras and the two sigma weights.
    // Sigma points with n = 8 need 9 + 2 + 2 = 13 offsets.
    const std::size_t wanted = 9 + static_cast<std::size_t>(n - 6) + (sigma ? 2 : 0);
    const auto rows = static_cast<py::ssize_t>(prepared.orbit.prepared.count) + 1;
    // SampleInto writes through a bare pointer and steps by the item size, so the array must be
    // writeable, contiguous and one-dimensional, with a row for the nominal orbit besides the
    // count.
    if (out.ndim() != 1 || out.shape(0) != rows || !out.writeable() ||
        !(out.flags() & py::array::c_style) || offsets.size() != wanted) {
        throw std::invalid_argument("sample: the array or its offsets do not fit the clones");
    }
    const auto stride = static_cast<std::size_t>(out.itemsize());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // Offset 8 is the code, a 32-bit integer; the other values are doubles. In a row of 76
        // bytes a double may start at byte 68 at the latest, the code at 72.
        const std::size_t size = i == 8 ? sizeof(std::int32_t) : sizeof(double);
        if (offsets[i] + size > stride) {
            throw std::invalid_argument("sample: an offset past the row");
        }
    }
    // PutObjectId builds the ObjID in a buffer of kLongestObjectId units and copies idWidth of
    // them, so both limits guard that buffer. The 10 are the digits of 2147483647. A prefix of 246
    // units passes; the message says 245 because the prefix is the name and an underscore.
    if (idWidth > kLongestObjectId || idPrefix.size() + 10 > kLongestObjectId) {
        throw std::invalid_argument("clones: a name of at most " + std::to_string(kLongestObjectId - 11) +
                                    " characters makes the ObjIDs");
    }
    // A width of 0 means the rows have no ObjID, and idOffset is then not looked at. The width
    // counts UTF-32 units of 4 bytes.
    if (idWidth > 0 && idOffset + idWidth * sizeof(char32_t) > stride) {
        throw std::invalid_argument("sample: the ObjID past the row");
    }
    RowLayout layout;
    layout.base = static_cast<unsigned char*>(out.mutable_data());
    layout.stride = stride;
    layout.idOffset = idOffset;
    layout.idWidth = idWidth;
    for (std::size_t i = 0; i < 6; ++i) {
        layout.elements[i] = offsets[i];
    }
    layout.H = offsets[6];
    layout.d2 = offsets[7];
    layout.code = offsets[8];
    // Empty when n is 6.
    layout.extras.assign(offsets.begin() + 9, offsets.begin() + 9 + (n - 6));
    if (sigma) {
        layout.weights[0] = offsets[wanted - 2];
        layout.weights[1] = offsets[wanted - 1];
    }
    const CloneForm cloneForm = FormOf(form);
    // Released until the function returns. The parameter out holds a reference to the array while
    // the threads write, and it is dropped after this local has taken the GIL back.
    py::gil_scoped_release released;
    SampleInto(prepared.orbit, prepared.request, cloneForm, idPrefix, layout, threads);
}

void WriteKrn(const Prepared& prepared, const std::string& name) {
    Result<> written;
    {
        // The result is declared outside the block so that the throw below happens with the GIL
        // held again.
        py::gil_scoped_release released;
        written = WriteCloneFileInProcess(prepared.orbit, prepared.request, name);
    }
    if (!written.failure.empty()) {
        throw OrbitCallFailure(written.failure);
    }
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "orbclone's readers and clone loop, in process (use the functions of the orbclone package)";
    // Looked up as the module loads, so importing _core fails if orbclone.errors cannot be
    // imported.
    py::object errorClass = py::module_::import("orbclone.errors").attr("OrbcloneError");
    // The reference is released and never given back, so the class outlives every call. Being
    // static, it can be used by the translator, a lambda without captures.
    static py::handle error = errorClass.release();
    // Exceptions of another type leave this function and pybind11 tries its other translators; the
    // std::invalid_argument of Sample becomes a ValueError.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) {
                std::rethrow_exception(thrown);
            }
        } catch (const OrbitCallFailure& failure) {
            PyErr_SetString(error.ptr(), failure.what());
        }
    });
    // No constructor is bound, so Python gets a Prepared from prepare alone, after its checks have
    // passed.
    py::class_<Prepared>(m, "Prepared")
        .def("facts", &Facts)
        .def("column_names", &ColumnNames)
        .def("sample", &Sample)
        .def("write_krn", &WriteKrn);
    m.def("usable_processors", &UsableProcessors);
    m.def("read_orbit", &ReadOrbit, py::arg("path"), py::arg("record"));
    // No argument has a default here; the caller passes all eight, with empty texts for options
    // left out.
    m.def("prepare", &Prepare, py::arg("path"), py::arg("record"), py::arg("method"), py::arg("factor"),
          py::arg("sigma"), py::arg("count"), py::arg("seed"), py::arg("krn"));
}
