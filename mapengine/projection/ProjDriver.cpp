/*
 * Runs a proj-style command line and sends arrays of coordinate pairs through the projection it
 * describes. ProjDriverRun parses the arguments when asked to or when the key changes; with the
 * same key it reuses the projection, options and units held in one static Driver. Parsing collects
 * options and parameters, SetUp completes the parameters with defaults and creates the PJ object,
 * and points then pass through Through in either direction. A failed run returns 1, while a single
 * point that fails becomes HUGE_VAL in both halves. ProjDriverOpen must come before a run, and the
 * last ProjDriverClose frees the projection and its context.
 */
#include "mapengine/projection/ProjDriver.h"

#include <proj.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mapengine/projection/ProjDefaults.h"
#include "mapengine/projection/ProjFormat.h"
#include "platform/base/cnum.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kHalfPi = 1.5707963267948966;

// Parse replaces the whole struct, so no switch survives from an earlier command line. Afterwards
// ProjDriverSetDirection may still flip inverse.
struct Options {
    bool inverse = false;
    bool scaled = false;     // -m given
    // The factor to multiply by: "-m 1/1000" gives 0.001, and together with -I it is turned over
    // to 1000.
    double scale = 1.0;
    bool prescale = false;   // the inverted scale applies to the input (-I with -m)
    bool reverseIn = false;  // -r
    bool swapOut = false;    // -s
    bool factors = false;    // -S
    bool verbose = false;    // -V
    std::string format;      // -f, -e, -t: kept, no effect on arrays
    std::string errorText;
    std::string tag;
};

// pj is created in ctx, so it has to be destroyed before ctx is.
struct Driver {
    int useCount = 0;
    // INT_MIN stands for "nothing parsed yet", so a key of that value does not start a parse by
    // itself.
    int lastKey = INT_MIN;
    PJ_CONTEXT* ctx = nullptr;
    PJ* pj = nullptr;
    Options opt;
    std::vector<std::string> params;  // collected, then with the defaults
    // Units of the selected direction: radians, degrees or neither.
    bool angularIn = false;
    bool angularOut = false;
    // The projection sends the poles to infinity (see PolesUnreachable).
    bool polesUnreachable = false;
    // Counts successful set-ups and is never reset, so two equal readings mean the projection was
    // reused in between.
    long setups = 0;
    // Success does not clear it, and a listing returns 1 without setting it.
    std::string lastError;
    ProjDriverOutput output;
};

// Built at first use, so the order in which static objects are initialised does not matter.
Driver& D()
{
    static Driver driver;
    return driver;
}

// The library's error path: nothing is shown, the run gives 1. A failed
// parse or set-up leaves no projection, so that a later run with the same
// string and key cannot go on with an old one.
int Fail(const std::string& message)
{
    D().lastError = message;
    // The key stays recorded, so another run with it and without reinit finds no projection and
    // gives 1 again without parsing.
    return ProjDriverFreeProjection(1);
}

// Parse refuses the printing options when there is no output, but the output can also be taken
// away between runs; the text is then dropped.
void Emit(const std::string& text)
{
    if (D().output)
        D().output(text);
}

// Takes the place of PROJ's default logger, which writes to stderr; errors are read from results
// and error numbers instead.
void SilentLog(void*, int, const char*) {}

// A file the library looks for by its name alone (a datum's grid, such as
// "conus" for NAD27) is looked for in the working folder too once its own
// folders lack it, and a pipe of that name there would block the set-up
// for ever: the search keeps to the folders named, which are its own.
void PinSearchPaths(PJ_CONTEXT* ctx)
{
    const PJ_INFO info = proj_info();
    std::vector<std::string> folders;
    // "/a::b" is cut into "/a", an empty piece and "b". Just "/a" is kept, since an empty or
    // relative folder would again depend on the working folder.
    for (const char* p = info.searchpath; p && *p;) {
        const char* end = std::strchr(p, ':');
        const std::string folder = end ? std::string(p, end) : std::string(p);
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(folder);
        p = end ? end + 1 : p + folder.size();
    }
    if (folders.empty())
        return;
    // These point into the strings of folders, so they are gathered after that vector has stopped
    // growing.
    std::vector<const char*> names;
    for (const std::string& f : folders)
        names.push_back(f.c_str());
    proj_context_set_search_paths(ctx, static_cast<int>(names.size()), names.data());
}

// Created at the first set-up and kept for later ones until the last close. A failed creation
// leaves null, and the next set-up tries again.
PJ_CONTEXT* Context()
{
    Driver& d = D();
    if (!d.ctx) {
        d.ctx = proj_context_create();
        if (d.ctx) {
            proj_log_func(d.ctx, nullptr, SilentLog);
            // With the network off, a grid that is not installed makes no download during a
            // set-up.
            proj_context_set_enable_network(d.ctx, 0);
            PinSearchPaths(d.ctx);
        }
    }
    return d.ctx;
}

// HUGE_VAL is PROJ's own error value. NaN and minus infinity do not match, which is why Through
// turns any non-finite result into HUGE_VAL.
bool IsError(double v) { return v == HUGE_VAL; }

// Mercator stretches the poles to infinity, yet the library rounds them to
// a finite northing some twelve times the equator's length: a box that
// reaches a pole would fit the world into a thin strip. Such points are
// ones it cannot project, as older versions of the library had them.
bool PolesUnreachable(PJ* pj)
{
    // The test is on the operation's id, so other projections keep whatever the library gives them
    // at the poles.
    const PJ_PROJ_INFO info = proj_pj_info(pj);
    return info.id && std::strcmp(info.id, "merc") == 0;
}

// Takes and gives the library's own units, so callers convert degrees and apply scales. A failure
// sets both halves, which lets callers test u alone.
ProjUV Through(ProjUV in)
{
    Driver& d = D();
    // The margin of 1e-10 radians, under a millimetre on the ground, catches a pole whose latitude
    // lost its last digits on the way from degrees. Latitudes beyond a pole are refused too.
    if (!d.opt.inverse && d.polesUnreachable && std::fabs(in.v) >= kHalfPi - 1e-10)
        return {HUGE_VAL, HUGE_VAL};
    PJ_COORD c = proj_coord(in.u, in.v, 0.0, 0.0);
    c = proj_trans(d.pj, d.opt.inverse ? PJ_INV : PJ_FWD, c);
    if (!std::isfinite(c.xy.x) || !std::isfinite(c.xy.y)) {
        // The error number stays on the object until reset, and one bad point must not count
        // against the points after it.
        proj_errno_reset(d.pj);
        return {HUGE_VAL, HUGE_VAL};
    }
    return {c.xy.x, c.xy.y};
}

// Wants longitude and latitude in radians in both directions, so an inverse run calls it on its
// result and a forward run on its input.
PJ_FACTORS Factors(ProjUV lp)
{
    PJ_FACTORS f = proj_factors(D().pj, proj_coord(lp.u, lp.v, 0.0, 0.0));
    proj_errno_reset(D().pj);
    return f;
}

std::string FactorText(const PJ_FACTORS& f)
{
    return plat::FormatC("\t<%g %g %g %g %g %g>\n", f.meridional_scale, f.parallel_scale,
                         f.areal_scale, f.angular_distortion * kRadToDeg, f.tissot_semimajor,
                         f.tissot_semiminor);
}

// The short form cuts the description at its first line break. A name in only must match the id
// exactly and implies the full form; an unknown name gives empty text, not an error.
std::string ListProjections(bool full, const char* only)
{
    std::string text;
    // The library's table ends with an entry whose id is null.
    for (const PJ_OPERATIONS* op = proj_list_operations(); op && op->id; ++op) {
        if (only && std::strcmp(only, op->id) != 0)
            continue;
        const char* descr = op->descr ? *op->descr : "";
        if (full || only) {
            text += plat::FormatC("%9s : ", op->id);
            text += descr;
            text += "\n";
        } else {
            const char* end = std::strchr(descr, '\n');
            const std::string first = end ? std::string(descr, end) : std::string(descr);
            text += plat::FormatC("%s : %s\n", op->id, first.c_str());
        }
    }
    return text;
}

// The major and ell columns are parameter texts such as "a=6378137.0" and "rf=298.257223563",
// printed as they stand.
std::string ListEllipsoids()
{
    std::string text;
    for (const PJ_ELLPS* e = proj_list_ellps(); e && e->id; ++e)
        text += plat::FormatC("%9s %-16s %-16s %s\n", e->id, e->major, e->ell, e->name);
    return text;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// PROJ marks this unit list as deprecated, so the warning is turned off around this one function.
std::string ListUnits()
{
    std::string text;
    for (const PJ_UNITS* u = proj_list_units(); u && u->id; ++u)
        text += plat::FormatC("%12s %-20s %s\n", u->id, u->to_meter, u->name);
    return text;
}
#pragma GCC diagnostic pop

// -l, -lp, -lP, -l=name, -le, -lu; rest is the text after the 'l'.
int List(const char* rest)
{
    // Each letter form must end right after its letter: "-lex" is refused, with "le" in the
    // message. The rest of the command line is not read once a listing starts.
    std::string text;
    if (*rest == '\0' || (*rest == 'p' && rest[1] == '\0'))
        text = ListProjections(false, nullptr);
    else if (*rest == 'P' && rest[1] == '\0')
        text = ListProjections(true, nullptr);
    else if (*rest == '=')
        text = ListProjections(true, rest + 1);
    else if (*rest == 'e' && rest[1] == '\0')
        text = ListEllipsoids();
    else if (*rest == 'u' && rest[1] == '\0')
        text = ListUnits();
    else
        return Fail(plat::FormatC("invalid list option: l%c", *rest));
    Emit(text);
    // A listing ends the run and leaves no projection.
    return ProjDriverFreeProjection(1);
}

// The figure of the Earth as the projection ended up with it.
std::string EarthFigure()
{
    Driver& d = D();
    std::string text;
    const PJ_PROJ_INFO info = proj_pj_info(d.pj);
    if (!info.definition)
        return text;
    // The definition as a CRS gives the ellipsoid the set-up ended with.
    std::string def;
    // Rebuilds the definition word by word with a '+' where one is lacking: "proj=merc
    // ellps=WGS84" becomes "+proj=merc +ellps=WGS84 +type=crs".
    for (const char* w = info.definition; *w;) {
        while (*w == ' ')
            ++w;
        if (!*w)
            break;
        const char* end = std::strchr(w, ' ');
        const std::string word = end ? std::string(w, end) : std::string(w);
        def += (word[0] == '+' ? "" : "+") + word + " ";
        w += word.size();
    }
    // Without this word proj_create would build a plain operation, which has no ellipsoid object
    // to ask for.
    def += "+type=crs";
    PJ* crs = proj_create(d.ctx, def.c_str());
    PJ* ellps = crs ? proj_get_ellipsoid(d.ctx, crs) : nullptr;
    double a = 0, b = 0, invf = 0;
    int computed = 0;
    if (ellps && proj_ellipsoid_get_parameters(d.ctx, ellps, &a, &b, &computed, &invf)) {
        // A sphere has no finite inverse flattening to print, so it gets a radius instead.
        if (a == b) {
            text += "#Final Earth figure: spheroid\n";
            text += plat::FormatC("#  Radius: %.3f\n", a);
        } else {
            // For WGS84, a = 6378137 and b = 6356752.314 give about 0.00669438.
            const double es = 1.0 - (b * b) / (a * a);
            text += "#Final Earth figure: ellipsoid\n";
            text += plat::FormatC("#  Major axis (a): %.3f\n", a);
            text += plat::FormatC("#  1/flattening: %.6f\n", invf);
            text += plat::FormatC("#  squared eccentricity: %.12f\n", es);
        }
    }
    proj_destroy(ellps);
    proj_destroy(crs);
    proj_errno_reset(d.pj);
    return text;
}

// -T u_min,u_max,v_min,v_max[,resolution[,nu[,nv]]]: degrees forward,
// projection units inverse.
int Chebyshev(const std::string& arg)
{
    Driver& d = D();
    double bounds[4] = {0, 0, 0, 0};
    size_t pos = 0;
    // Each number is read from pos, and used tells how many characters it took.
    // "-180,180,-80,80,2" leaves pos at the comma before the 2, where the optional fields begin.
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= arg.size() || arg[pos] != ',')
                return Fail("null or absent -T parameters");
            ++pos;
        }
        size_t used = 0;
        bounds[i] = plat::StrtodC(arg.substr(pos), &used);
        if (used == 0)
            return Fail("null or absent -T parameters");
        pos += used;
    }
    // The default exponent -1 means a tolerance of 0.05.
    int extra[3] = {-1, 15, 15};  // resolution exponent, nu, nv
    // An empty field (",,") keeps its default.
    for (int i = 0; i < 3 && pos < arg.size() && arg[pos] == ','; ++i) {
        // After the bounds, ",,20" steps over one comma, keeps -1 for the resolution and then
        // reads 20 as nu; nv stays 15.
        if (pos + 1 < arg.size() && arg[pos + 1] == ',') {
            ++pos;
            continue;
        }
        size_t used = 0;
        const double v = plat::StrtodC(arg.substr(pos + 1), &used);
        // Leaves pos on the comma, so the check after the loop can tell ",P" from other leftover
        // text.
        if (used == 0)
            break;
        // Limited before the conversion, because a double outside the range of int has no defined
        // result. A dimension of 1e9 becomes 100 and is refused below.
        extra[i] = static_cast<int>(std::fmax(-100.0, std::fmin(100.0, std::trunc(v))));
        pos += 1 + used;
    }
    if (pos < arg.size()) {
        if (arg.compare(pos, std::string::npos, ",P") == 0)
            return Fail("power series approximation not available");
        return Fail("null or absent -T parameters");
    }
    ProjUV low{bounds[0], bounds[2]}, high{bounds[1], bounds[3]};
    // A low.u above high.u passes here on purpose: 170 to -170 degrees becomes -190 to -170
    // further down. The v range has no such wrap and must rise.
    if (!std::isfinite(low.u) || !std::isfinite(high.u) || !std::isfinite(low.v) ||
        !std::isfinite(high.v) || low.u == high.u || low.v >= high.v)
        return Fail("approx. argument range error");
    // ChebFit has the same limits but returns a plain false, which would be reported below as a
    // point that could not be projected.
    if (extra[1] < 2 || extra[2] < 2)
        return Fail(plat::FormatC("approx. work dimensions (%d %d) too small", extra[1], extra[2]));
    if (extra[1] > 64 || extra[2] > 64)
        return Fail(plat::FormatC("approx. work dimensions (%d %d) too large", extra[1], extra[2]));
    // ProjDriverPoint takes radians going forward; inverse bounds are already in projection units.
    if (!d.opt.inverse) {
        low.u *= kDegToRad;
        high.u *= kDegToRad;
        low.v *= kDegToRad;
        high.v *= kDegToRad;
    }
    // A range given east to west runs across the antimeridian.
    if (low.u > high.u)
        low.u -= 2.0 * 3.14159265358979323846;
    ChebSeries series;
    // Fitting through ProjDriverPoint makes a -m scale part of the coefficients, while -r and -s
    // have no effect on them. One node that fails ends the fit.
    if (!ChebFit(ProjDriverPoint, low, high, extra[1], extra[2], &series))
        return Fail("generation of approx failed\nreason: a point could not be projected");
    // Half a unit of the chosen decimal place: exponent 2 gives 50, -3 gives 0.0005.
    const double tolerance = std::pow(10.0, extra[0]) * 0.5;
    const ProjUV residual = ChebResidual(ProjDriverPoint, series);
    std::string text = "#proj_Chebyshev\n";
    text += ProjParameterListing(nullptr, d.params);
    const double f = d.opt.inverse ? 1.0 : kRadToDeg;
    text += plat::FormatC("%c,%.12g,%.12g,%.12g,%.12g\n", d.opt.inverse ? 'I' : 'F', low.u * f,
                          high.u * f, low.v * f, high.v * f);
    // The residual is information for the reader: even an infinite one does not fail the run.
    text += plat::FormatC("# tolerance %g, residual %g %g\n", tolerance, residual.u, residual.v);
    text += ChebText(series, tolerance);
    Emit(text);
    // The projection stays set up, so the same run goes on to convert any points it was given.
    return 0;
}

const char kNoInverse[] = "inverse projection not available";

// Must follow each change of projection or direction. A Mercator takes radians and gives metres
// forward, so both flags change over for the inverse.
void TakeDirectionUnits()
{
    Driver& d = D();
    const PJ_DIRECTION dir = d.opt.inverse ? PJ_INV : PJ_FWD;
    d.angularIn = proj_angular_input(d.pj, dir) != 0;
    d.angularOut = proj_angular_output(d.pj, dir) != 0;
}

int SetUp()
{
    Driver& d = D();
    // The old projection goes first, so none of the failures below can leave it in use.
    ProjDriverFreeProjection(0);
    // Comes before the defaults, which are looked up by projection name: "mpoly" has to be "imw_p"
    // by then to receive lat_1 and lat_2.
    ProjRenameRetired(d.params);
    ProjApplyDefaultsFile(d.params);
    if (d.params.empty())
        return Fail("projection initialization failure\ncause: no arguments in initialization list");
    // Without a projection's name (or an init file to take it from) the
    // library reads the text as the name of an object and searches its whole
    // database for it: a tenth of a second or more at each set-up, which a
    // document that fails it repeats at every draw.
    const bool named = std::any_of(d.params.begin(), d.params.end(), [](const std::string& p) {
        return p.compare(0, 5, "proj=") == 0 || p.compare(0, 5, "init=") == 0;
    });
    if (!named)
        return Fail("projection initialization failure\ncause: projection not named");
    // The library opens whatever file a parameter names by its path (an init
    // file, a grid): a document's projection must not make the program read
    // a path it picks, and a pipe there would block it for ever. Names
    // without a path find the library's own data.
    const bool path = std::any_of(d.params.begin(), d.params.end(), [](const std::string& p) {
        const size_t eq = p.find('=');
        return eq != std::string::npos && p.find('/', eq) != std::string::npos;
    });
    if (path)
        return Fail("projection initialization failure\ncause: a parameter names a file by its path");
    PJ_CONTEXT* ctx = Context();
    if (!ctx)
        return Fail("projection initialization failure\ncause: no context");
    // PROJ takes char pointers, so these point into params, which must not change until the call
    // returns.
    std::vector<char*> argv;
    argv.reserve(d.params.size());
    for (std::string& p : d.params)
        argv.push_back(&p[0]);
    PJ* pj = proj_create_argv(ctx, static_cast<int>(argv.size()), argv.data());
    if (!pj) {
        // With no PJ object to ask, the cause is read from the context.
        const int err = proj_context_errno(ctx);
        const char* cause = proj_context_errno_string(ctx, err);
        return Fail(std::string("projection initialization failure\ncause: ") + (cause ? cause : ""));
    }
    // A CRS describes coordinates but converts none. It is destroyed here because Fail frees d.pj,
    // which does not hold it yet.
    if (proj_is_crs(pj)) {
        proj_destroy(pj);
        return Fail("projection initialization failure\ncause: not a projection");
    }
    // Stored before the inverse check, so that Fail frees it when there is no inverse.
    d.pj = pj;
    if (d.opt.inverse && !proj_pj_info(pj).has_inverse)
        return Fail(kNoInverse);
    TakeDirectionUnits();
    d.polesUnreachable = PolesUnreachable(pj);
    ++d.setups;
    return 0;
}

// The options that print are refused while nothing takes their text.
bool NeedsOutput(char letter)
{
    if (D().output)
        return false;
    // Fail has already dropped the projection and stored the message, so Parse just returns 1.
    Fail(plat::FormatC("option -%c writes text and no output was given", letter));
    return true;
}

// Parses argv[1..] into fresh options and parameters and sets the
// projection up; 0 on success.
int Parse(int argc, char** argv)
{
    Driver& d = D();
    // The degree precision is kept outside Driver, so it is reset separately from the options.
    d.opt = Options();
    d.params.clear();
    ProjResetDegreePrecision();
    if (argc <= 1)
        ProjDriverFreeProjection(0);
    bool dataFiles = false;
    bool chebyshev = false;
    std::string chebArg;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg)
            continue;
        if (*arg == '+') {
            if (d.params.size() >= kProjMaxParams)
                return Fail("overflowed + argument table");
            d.params.emplace_back(arg + 1);
            continue;
        }
        // A lone "-" counts as a data file too. The names are not opened; their presence matters
        // for -T alone.
        if (*arg != '-' || arg[1] == '\0') {
            dataFiles = true;
            continue;
        }
        // Letters can be joined: "-Ir" sets two options. A letter that needs a value takes the
        // next argument while p stays in this one, so "-mI 2" sets the scale to 2 and then the
        // inverse.
        for (const char* p = arg + 1; *p; ++p) {
            const char letter = *p;
            switch (letter) {
            case 'I':
                d.opt.inverse = true;
                break;
            case 'r':
                d.opt.reverseIn = true;
                break;
            case 's':
                d.opt.swapOut = true;
                break;
            // Accepted without effect, so command lines that carry them still parse.
            case 'b':
            case 'i':
            case 'o':
            case 'E':
                break;
            case 'S':
                if (NeedsOutput(letter))
                    return 1;
                d.opt.factors = true;
                break;
            case 'V':
                if (NeedsOutput(letter))
                    return 1;
                d.opt.verbose = true;
                break;
            case 'l':
                if (NeedsOutput(letter))
                    return 1;
                return List(p + 1);
            case 'W':
            case 'w':
                // Exactly one digit belongs to the option: in "-w12" the 1 is taken and the 2 is
                // then refused as an unknown option.
                if (!std::isdigit(static_cast<unsigned char>(p[1])))
                    return Fail("-W argument missing or non-digit");
                ProjSetDegreePrecision(p[1] - '0', letter == 'W');
                ++p;
                break;
            case 'm':
            case 'e':
            case 'f':
            case 't':
            case 'T': {
                if (i + 1 >= argc || !argv[i + 1])
                    return Fail(plat::FormatC("missing argument for -%c", letter));
                const std::string value = argv[++i];
                if (letter == 'm') {
                    // "1/50000" and "1:50000" both give 0.00002, while a plain "2" multiplies by
                    // 2. Zero is refused because the scale may be divided by, here or for -I.
                    const bool ratio = value.compare(0, 2, "1/") == 0 || value.compare(0, 2, "1:") == 0;
                    double s = plat::AtofC(ratio ? value.substr(2) : value);
                    if (s == 0.0 || !std::isfinite(s))
                        return Fail("invalid scale argument");
                    d.opt.scaled = true;
                    d.opt.scale = ratio ? 1.0 / s : s;
                } else if (letter == 'e') {
                    d.opt.errorText = value;
                } else if (letter == 'f') {
                    d.opt.format = value;
                } else if (letter == 't') {
                    d.opt.tag = value;
                } else {
                    if (NeedsOutput(letter))
                        return 1;
                    // Just noted for now, since options after -T, such as -I, still change the
                    // result and the projection does not exist yet.
                    chebyshev = true;
                    chebArg = value;
                }
                break;
            }
            default:
                return Fail(plat::FormatC("invalid option: -%c", letter));
            }
        }
    }
    if (chebyshev && dataFiles)
        return Fail("data files when generating Chebychev prohibited");
    // Decided after the loop because -I may follow -m. With "-I -m 1/1000" the input is multiplied
    // by 1000 before the inverse projection.
    if (d.opt.scaled && d.opt.inverse) {
        d.opt.prescale = true;
        d.opt.scale = 1.0 / d.opt.scale;
    }
    const int rc = SetUp();
    if (rc != 0)
        return rc;
    if (chebyshev)
        return Chebyshev(chebArg);
    return 0;
}

}  // namespace

// Counts a user and nothing else; context and projection are made by the first run that needs
// them.
int ProjDriverOpen()
{
    ++D().useCount;
    return 0;
}

// Returns the number of users left; a close without a matching open changes nothing and gives 0.
int ProjDriverClose()
{
    Driver& d = D();
    if (d.useCount == 0)
        return 0;
    if (--d.useCount == 0) {
        ProjDriverFreeProjection(0);
        // Forgetting the key makes the first run after a new open parse its arguments, even under
        // the old key.
        d.lastKey = INT_MIN;
        if (d.ctx) {
            proj_context_destroy(d.ctx);
            d.ctx = nullptr;
        }
    }
    return d.useCount;
}

// Hands code back so that a caller can free and return in one statement. Calling it with no
// projection does nothing.
int ProjDriverFreeProjection(int code)
{
    Driver& d = D();
    if (d.pj) {
        proj_destroy(d.pj);
        d.pj = nullptr;
    }
    return code;
}

// Gives -1 when the driver is not open, 1 on an error or after a listing, and 0 on success. A
// count of zero or less sets the projection up without converting anything.
int ProjDriverRun(int argc, char** argv, const double* in, double* out, int count, BOOL reinit,
                  int key)
{
    Driver& d = D();
    if (d.useCount == 0)
        return -1;
    if (reinit || key != d.lastKey) {
        // Stored before parsing, so a command line that fails is not parsed again at each later
        // call with its key.
        d.lastKey = key;
        if (Parse(argc, argv) != 0)
            return 1;
    }
    if (!d.pj) {
        d.lastError = "no projection";
        return 1;
    }
    if (count > 0 && (!in || !out)) {
        d.lastError = "no points";
        return 1;
    }
    if (count <= 0)
        return 0;
    if (d.opt.verbose)
        ProjDriverReportFactors(in, count);
    ProjDriverProcessArray(in, out, count);
    return 0;
}

// Turns the current projection round without a new set-up, and later runs with this key keep the
// new direction. Gives -1 when a full run is needed instead, and 1 when there is no inverse, with
// the direction unchanged.
int ProjDriverSetDirection(bool inverse, int key)
{
    Driver& d = D();
    const Options& o = d.opt;
    // A scale, for one, was already inverted or not for the parsed direction, so these options
    // need a fresh parse.
    if (d.useCount == 0 || !d.pj || key != d.lastKey || o.scaled || o.reverseIn || o.swapOut || o.factors ||
        o.verbose)
        return -1;
    if (o.inverse == inverse)
        return 0;
    if (inverse && !proj_pj_info(d.pj).has_inverse) {
        d.lastError = kNoInverse;
        return 1;
    }
    d.opt.inverse = inverse;
    TakeDirectionUnits();
    return 0;
}

// Works on one point in the library's own units, with no degree conversion and no -r or -s, as the
// Chebyshev fit needs.
ProjUV ProjDriverPoint(ProjUV p)
{
    const Driver& d = D();
    if (!d.pj)
        return {HUGE_VAL, HUGE_VAL};
    if (d.opt.prescale) {
        p.u *= d.opt.scale;
        p.v *= d.opt.scale;
    }
    p = Through(p);
    if (d.opt.scaled && !d.opt.prescale && !IsError(p.u)) {
        p.u *= d.opt.scale;
        p.v *= d.opt.scale;
    }
    return p;
}

// Reads a pair in full before writing it, so in and out may be the same array. Angles are degrees
// on both sides, and a failed pair comes out as HUGE_VAL twice.
void ProjDriverProcessArray(const double* in, double* out, int count)
{
    Driver& d = D();
    if (!d.pj || !in || !out)
        return;
    const Options& o = d.opt;
    for (int i = 0; i < count; ++i) {
        double u = in[2 * i], v = in[2 * i + 1];
        if (o.reverseIn)
            std::swap(u, v);
        // A pair with either half the error value is the error value.
        if (IsError(v) || IsError(u))
            u = v = HUGE_VAL;
        else if (!o.inverse && d.angularIn) {
            // Skipped when the projection takes degrees or lengths, which go in as given.
            u *= kDegToRad;
            v *= kDegToRad;
        }
        if (!IsError(u)) {
            if (o.prescale) {
                u *= o.scale;
                v *= o.scale;
            }
            std::string factorText;
            // Forward, the factors are taken before u and v are overwritten by the result. With -V
            // the report has printed them already.
            if (o.factors && !o.verbose && !o.inverse)
                factorText = FactorText(Factors({u, v}));
            const ProjUV r = Through({u, v});
            u = r.u;
            v = r.v;
            // Inverse, longitude and latitude exist only now, and must still be in radians, so
            // this comes before the conversion to degrees.
            if (o.factors && !o.verbose && o.inverse && !IsError(u))
                factorText = FactorText(Factors({u, v}));
            if (!IsError(u)) {
                if (o.scaled && !o.prescale) {
                    u *= o.scale;
                    v *= o.scale;
                }
                if (o.inverse && d.angularOut) {
                    u *= kRadToDeg;
                    v *= kRadToDeg;
                }
            } else {
                v = HUGE_VAL;
            }
            if (!factorText.empty())
                Emit(factorText);
        }
        out[2 * i] = o.swapOut ? v : u;
        out[2 * i + 1] = o.swapOut ? u : v;
    }
}

void ProjDriverReportFactors(const double* in, int count)
{
    Driver& d = D();
    if (!d.pj || !in)
        return;
    const Options& o = d.opt;
    // The object's own description is generic; the operation list has the
    // projection's.
    const PJ_PROJ_INFO info = proj_pj_info(d.pj);
    const char* description = nullptr;
    for (const PJ_OPERATIONS* op = proj_list_operations(); info.id && op && op->id; ++op)
        if (std::strcmp(op->id, info.id) == 0 && op->descr)
            description = *op->descr;
    std::string text = ProjParameterListing(description, d.params);
    text += EarthFigure();
    for (int i = 0; i < count; ++i) {
        double u = in[2 * i], v = in[2 * i + 1];
        if (o.reverseIn)
            std::swap(u, v);
        // lp is longitude and latitude in radians, as Factors needs; xy holds the projected pair
        // as it is printed.
        ProjUV lp, xy;
        if (o.inverse) {
            xy = {u, v};
            // The scale goes on a copy, so the report shows the easting and northing as they were
            // given.
            ProjUV p{u, v};
            if (o.prescale) {
                p.u *= o.scale;
                p.v *= o.scale;
            }
            lp = IsError(v) ? ProjUV{HUGE_VAL, HUGE_VAL} : Through(p);
            // The library gave degrees here, while lp must be in radians.
            if (!d.angularOut && !IsError(lp.u)) {
                lp.u *= kDegToRad;
                lp.v *= kDegToRad;
            }
        } else {
            lp = IsError(v) ? ProjUV{HUGE_VAL, HUGE_VAL} : ProjUV{u * kDegToRad, v * kDegToRad};
            ProjUV p = lp;
            // A projection that does not take radians gets the numbers as given; lp keeps the
            // radians for the factors.
            if (!d.angularIn && !IsError(p.u)) {
                p.u = u;
                p.v = v;
            }
            xy = IsError(p.u) ? p : Through(p);
            if (o.scaled && !IsError(xy.u)) {
                xy.u *= o.scale;
                xy.v *= o.scale;
            }
        }
        if (IsError(lp.u) || IsError(xy.u)) {
            text += "# point could not be projected\n";
            continue;
        }
        const PJ_FACTORS f = Factors(lp);
        // A scale of 0.9996 shows as an error of -0.04 %.
        auto percent = [](double s) { return (s - 1.0) * 100.0; };
        text += plat::FormatC("Longitude: %s [ %.11g ]\n", ProjDegreeText(lp.u, 'E', 'W').c_str(),
                              lp.u * kRadToDeg);
        text += plat::FormatC("Latitude:  %s [ %.11g ]\n", ProjDegreeText(lp.v, 'N', 'S').c_str(),
                              lp.v * kRadToDeg);
        text += plat::FormatC("Easting (x):   %.2f\n", xy.u);
        text += plat::FormatC("Northing (y):  %.2f\n", xy.v);
        text += plat::FormatC("Meridian scale (h) : %.8f  ( %.4g %% error )\n", f.meridional_scale,
                              percent(f.meridional_scale));
        text += plat::FormatC("Parallel scale (k) : %.8f  ( %.4g %% error )\n", f.parallel_scale,
                              percent(f.parallel_scale));
        text += plat::FormatC("Areal scale (s):     %.8f  ( %.4g %% error )\n", f.areal_scale,
                              percent(f.areal_scale));
        text += plat::FormatC("Angular distortion (w): %.3f\n", f.angular_distortion * kRadToDeg);
        text += plat::FormatC("Meridian/Parallel angle: %.5f\n", f.meridian_parallel_angle * kRadToDeg);
        text += plat::FormatC("Convergence : %s [ %.8f ]\n",
                              ProjDegreeText(f.meridian_convergence, '\0', '\0').c_str(),
                              f.meridian_convergence * kRadToDeg);
        text += plat::FormatC("Max-min scale error: %.5f %.5f\n", f.tissot_semimajor, f.tissot_semiminor);
    }
    // The whole report goes out in one call, ahead of the converted points.
    Emit(text);
}

// Returns the previous output, so a caller can put it back afterwards.
ProjDriverOutput ProjDriverSetOutput(ProjDriverOutput output)
{
    ProjDriverOutput old = std::move(D().output);
    D().output = std::move(output);
    return old;
}

int ProjDriverUseCount() { return D().useCount; }
bool ProjDriverHasProjection() { return D().pj != nullptr; }
long ProjDriverSetupCount() { return D().setups; }
// Refers to the live string, so a later failure changes what the caller sees; copy it to keep it.
const std::string& ProjDriverLastError() { return D().lastError; }
