/* Waits, on X events rather than by polling, for a new top-level window whose title matches a
 * regular expression to be viewable, and prints when it was seen on CLOCK_MONOTONIC.
 *
 *   mapwatch REGEX TIMEOUT_SECONDS
 *
 * Prints "ready" once it listens (start the program after that line), then
 * "seen SECONDS WINDOW_ID CREATED_REALTIME SEEN_REALTIME" and exits 0, or exits 1 after the
 * timeout. The last two are the window's creation and the moment it was seen, in seconds on
 * CLOCK_REALTIME, the clock a page's performance.timeOrigin counts on. Only windows created
 * after "ready" count, so a window left over from an earlier run cannot match.
 */

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define MAX_WINDOWS 4096

static Window tracked[MAX_WINDOWS];
static double created[MAX_WINDOWS];
static int n_tracked;
static Atom net_wm_name, utf8_string;

static double clock_s(clockid_t clock) {
  struct timespec ts;
  clock_gettime(clock, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static double now(void) { return clock_s(CLOCK_MONOTONIC); }

/* A window may vanish between an event and our questions about it. */
static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

static char* title_of(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  if (XGetWindowProperty(d, w, net_wm_name, 0, 1024, False, utf8_string, &type, &format, &n, &after, &data) ==
          Success &&
      data && n > 0) {
    return (char*)data;
  }
  if (data) XFree(data);
  char* name = NULL;
  if (XFetchName(d, w, &name) && name) return name;
  return NULL;
}

static int matches(Display* d, Window w, const regex_t* re) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
  char* t = title_of(d, w);
  if (!t) return 0;
  int ok = regexec(re, t, 0, NULL, 0) == 0;
  XFree(t);
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: mapwatch REGEX TIMEOUT_SECONDS\n");
    return 2;
  }
  regex_t re;
  if (regcomp(&re, argv[1], REG_EXTENDED | REG_NOSUB) != 0) {
    fprintf(stderr, "mapwatch: bad regular expression\n");
    return 2;
  }
  const double deadline = now() + atof(argv[2]);
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "mapwatch: cannot open display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  utf8_string = XInternAtom(d, "UTF8_STRING", False);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  printf("ready\n");
  fflush(stdout);

  struct pollfd p = {.fd = ConnectionNumber(d), .events = POLLIN};
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == CreateNotify && n_tracked < MAX_WINDOWS) {
        Window w = e.xcreatewindow.window;
        created[n_tracked] = clock_s(CLOCK_REALTIME);
        tracked[n_tracked++] = w;
        /* Its title may come after it is mapped, and a window manager may reparent it. */
        XSelectInput(d, w, PropertyChangeMask | StructureNotifyMask);
      }
      if (e.type != CreateNotify && e.type != MapNotify && e.type != PropertyNotify && e.type != ReparentNotify) {
        continue;
      }
      for (int i = 0; i < n_tracked; ++i) {
        if (matches(d, tracked[i], &re)) {
          printf("seen %.6f 0x%lx %.6f %.6f\n", now(), tracked[i], created[i], clock_s(CLOCK_REALTIME));
          fflush(stdout);
          return 0;
        }
      }
    }
    const double left = deadline - now();
    if (left <= 0) return 1;
    poll(&p, 1, (int)(left * 1000) + 1);
  }
}
