// The projection library is loaded when the first projection is set up, not
// when the program starts: the world-clock windows never project, and the
// library with everything it pulls in (a database, a web client, TLS) would
// cost every start about 14 ms and 7 MiB. These are the library's entry
// points that the driver uses, each bound on its first call. Without the
// library every one answers as PROJ does on failure, so the driver reports a
// projection that cannot be set up.
#include <cmath>

#include <proj.h>

#include "platform/base/lazylib.h"

#ifndef CV_PROJ_LIBRARY
#define CV_PROJ_LIBRARY "libproj.so"
#endif

#define CV_PROJ_FORWARD(ret, name, params, args, failure) CV_LAZY_FORWARD(CV_PROJ_LIBRARY, ret, name, params, args, failure)

extern "C" {

CV_PROJ_FORWARD(PJ_CONTEXT*, proj_context_create, (void), (), nullptr)
CV_PROJ_FORWARD(PJ_CONTEXT*, proj_context_destroy, (PJ_CONTEXT * ctx), (ctx), nullptr)
CV_PROJ_FORWARD(int, proj_context_errno, (PJ_CONTEXT * ctx), (ctx), -1)
CV_PROJ_FORWARD(const char*, proj_context_errno_string, (PJ_CONTEXT * ctx, int err), (ctx, err),
                "the projection library could not be loaded")
CV_PROJ_FORWARD(int, proj_context_set_enable_network, (PJ_CONTEXT * ctx, int enabled), (ctx, enabled), 0)
CV_PROJ_FORWARD(void, proj_context_set_search_paths, (PJ_CONTEXT * ctx, int count_paths, const char* const* paths),
                (ctx, count_paths, paths), void())
CV_PROJ_FORWARD(PJ_INFO, proj_info, (void), (), PJ_INFO{})
CV_PROJ_FORWARD(PJ*, proj_create, (PJ_CONTEXT * ctx, const char* definition), (ctx, definition), nullptr)
CV_PROJ_FORWARD(PJ*, proj_create_argv, (PJ_CONTEXT * ctx, int argc, char** argv), (ctx, argc, argv), nullptr)
CV_PROJ_FORWARD(PJ*, proj_destroy, (PJ * P), (P), nullptr)
CV_PROJ_FORWARD(int, proj_angular_input, (PJ * P, enum PJ_DIRECTION dir), (P, dir), 0)
CV_PROJ_FORWARD(int, proj_angular_output, (PJ * P, enum PJ_DIRECTION dir), (P, dir), 0)
CV_PROJ_FORWARD(int, proj_errno_reset, (const PJ* P), (P), 0)
CV_PROJ_FORWARD(int, proj_is_crs, (const PJ* obj), (obj), 0)
CV_PROJ_FORWARD(PJ*, proj_get_ellipsoid, (PJ_CONTEXT * ctx, const PJ* obj), (ctx, obj), nullptr)
CV_PROJ_FORWARD(int, proj_ellipsoid_get_parameters,
                (PJ_CONTEXT * ctx, const PJ* ellipsoid, double* out_semi_major_metre, double* out_semi_minor_metre,
                 int* out_is_semi_minor_computed, double* out_inv_flattening),
                (ctx, ellipsoid, out_semi_major_metre, out_semi_minor_metre, out_is_semi_minor_computed,
                 out_inv_flattening),
                0)
CV_PROJ_FORWARD(void, proj_log_func, (PJ_CONTEXT * ctx, void* app_data, PJ_LOG_FUNCTION logf),
                (ctx, app_data, logf), void())
CV_PROJ_FORWARD(PJ_COORD, proj_trans, (PJ * P, PJ_DIRECTION direction, PJ_COORD coord), (P, direction, coord),
                proj_coord(HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL))
CV_PROJ_FORWARD(PJ_FACTORS, proj_factors, (PJ * P, PJ_COORD lp), (P, lp), PJ_FACTORS{})
CV_PROJ_FORWARD(PJ_PROJ_INFO, proj_pj_info, (PJ * P), (P), PJ_PROJ_INFO{})
CV_PROJ_FORWARD(const PJ_OPERATIONS*, proj_list_operations, (void), (), nullptr)
CV_PROJ_FORWARD(const PJ_ELLPS*, proj_list_ellps, (void), (), nullptr)
CV_PROJ_FORWARD(const PJ_UNITS*, proj_list_units, (void), (), nullptr)

// A plain constructor of four numbers: no reason to load anything for it.
PJ_COORD proj_coord(double x, double y, double z, double t)
{
    PJ_COORD c;
    c.v[0] = x;
    c.v[1] = y;
    c.v[2] = z;
    c.v[3] = t;
    return c;
}

}  // extern "C"
