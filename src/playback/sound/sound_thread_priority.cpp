/*
 * Moves a thread to SCHED_FIFO or, failing that, to a lower niceness, by trying one route after
 * another until one succeeds. A direct system call comes first, then RealtimeKit over D-Bus, then
 * setpriority, then RealtimeKit again for the niceness. The bus connection is opened only after
 * the direct request has failed, and both RealtimeKit steps share it. When every route fails, the
 * answer is read back from the kernel.
 */
#include "playback/sound/sound_thread_priority.h"

#include <dbus/dbus.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

constexpr const char* kRtkitName = "org.freedesktop.RealtimeKit1";
constexpr const char* kRtkitPath = "/org/freedesktop/RealtimeKit1";
constexpr int kRtkitTimeoutMs = 500;

bool set_fifo(pid_t tid, int priority) {
  sched_param p{};
  p.sched_priority = priority;
  // The reset flag makes whatever the thread forks start under the normal policy instead of
  // inheriting real-time.
  return sched_setscheduler(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, &p) == 0;
}

// The system's own limit: the priority itself, or the highest one RLIMIT_RTPRIO allows.
bool fifo_within_limit(pid_t tid, int priority) {
  if (set_fifo(tid, priority)) return true;
  rlimit lim{};
  if (getrlimit(RLIMIT_RTPRIO, &lim) != 0 || lim.rlim_cur == 0) return false;
  // The smaller value is taken in rlim_t before narrowing, so an infinite limit cannot overflow
  // int. With priority 12, a limit of 5 gives 5.
  const int allowed = static_cast<int>(std::min<rlim_t>(lim.rlim_cur, static_cast<rlim_t>(priority)));
  // With a limit of 20 and priority 12, allowed is 12 again: the first try failed for another
  // reason and is not repeated.
  return allowed < priority && set_fifo(tid, allowed);
}

// A private connection to the system bus, closed with its owner.
class SystemBus {
 public:
  SystemBus() {
    DBusError err;
    dbus_error_init(&err);
    // Private because the destructor closes it; libdbus forbids closing a shared connection.
    conn_ = dbus_bus_get_private(DBUS_BUS_SYSTEM, &err);
    dbus_error_free(&err);
    // By default libdbus ends the process when a bus connection obtained this way is lost.
    if (conn_) dbus_connection_set_exit_on_disconnect(conn_, false);
  }
  ~SystemBus() {
    if (!conn_) return;
    dbus_connection_close(conn_);
    dbus_connection_unref(conn_);
  }
  SystemBus(const SystemBus&) = delete;
  SystemBus& operator=(const SystemBus&) = delete;

  // Calls `msg` (taken) and answers whether it succeeded; the reply, when wanted, is the
  // caller's to unref.
  bool call(DBusMessage* msg, DBusMessage** reply = nullptr) {
    if (!msg) return false;
    DBusError err;
    dbus_error_init(&err);
    // Without a connection the reply stays null, which counts as failure, and the message is still
    // released below.
    DBusMessage* r = conn_ ? dbus_connection_send_with_reply_and_block(conn_, msg, kRtkitTimeoutMs, &err) : nullptr;
    dbus_message_unref(msg);
    const bool ok = r && !dbus_error_is_set(&err);
    dbus_error_free(&err);
    if (r && reply && ok)
      *reply = r;
    else if (r)
      dbus_message_unref(r);
    return ok;
  }

  // A numeric property of the service, 0 when it cannot be read.
  int64_t property(const char* name) {
    DBusMessage* msg =
        dbus_message_new_method_call(kRtkitName, kRtkitPath, "org.freedesktop.DBus.Properties", "Get");
    if (!msg) return 0;
    const char* iface = kRtkitName;
    // libdbus reads a string argument through the address of its pointer, hence the local `iface`.
    dbus_message_append_args(msg, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusMessage* reply = nullptr;
    if (!call(msg, &reply)) return 0;
    int64_t value = 0;
    DBusMessageIter it, var;
    // Properties.Get wraps its answer in a variant, which must be entered before the number can be
    // read; other types leave 0.
    if (dbus_message_iter_init(reply, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
      dbus_message_iter_recurse(&it, &var);
      const int type = dbus_message_iter_get_arg_type(&var);
      if (type == DBUS_TYPE_INT32) {
        dbus_int32_t v = 0;
        dbus_message_iter_get_basic(&var, &v);
        value = v;
      } else if (type == DBUS_TYPE_INT64) {
        dbus_int64_t v = 0;
        dbus_message_iter_get_basic(&var, &v);
        value = v;
      }
    }
    dbus_message_unref(reply);
    return value;
  }

  bool connected() const { return conn_ != nullptr; }

 private:
  DBusConnection* conn_ = nullptr;
};

// RealtimeKit grants real-time scheduling only to a process that limits the CPU time its
// real-time threads may take without sleeping; the limit the service asks for is set when
// the process has none as strict.
bool limit_rt_time(SystemBus& bus) {
  const int64_t most = bus.property("RTTimeUSecMax");
  if (most <= 0) return false;
  rlimit lim{};
  if (getrlimit(RLIMIT_RTTIME, &lim) != 0) return false;
  if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max <= static_cast<rlim_t>(most)) return true;
  // Lowers the hard limit too, which an unprivileged process cannot raise again. It covers the
  // whole process: a real-time thread that uses this much CPU time without a blocking call is
  // killed.
  lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(most);
  return setrlimit(RLIMIT_RTTIME, &lim) == 0;
}

// Calls one of the service's methods on the thread with its one numeric argument.
template <class T>
bool rtkit_thread_call(SystemBus& bus, const char* method, pid_t tid, int dbus_type, T value) {
  DBusMessage* msg = dbus_message_new_method_call(kRtkitName, kRtkitPath, kRtkitName, method);
  if (!msg) return false;
  const dbus_uint64_t thread = static_cast<dbus_uint64_t>(tid);
  // `dbus_type` must match T, because libdbus reads the value through its address by that type.
  dbus_message_append_args(msg, DBUS_TYPE_UINT64, &thread, dbus_type, &value, DBUS_TYPE_INVALID);
  return bus.call(msg);
}

bool rtkit_realtime(SystemBus& bus, pid_t tid, int priority) {
  const int64_t most = bus.property("MaxRealtimePriority");
  if (most <= 0 || !limit_rt_time(bus)) return false;
  return rtkit_thread_call(bus, "MakeThreadRealtime", tid, DBUS_TYPE_UINT32,
                           static_cast<dbus_uint32_t>(std::min<int64_t>(priority, most)));
}

// Lower niceness is stronger, so the larger number is the weaker request: -11 against a minimum of
// -15 asks for -11, against -8 it asks for -8.
bool rtkit_nice(SystemBus& bus, pid_t tid, int nice_level) {
  return rtkit_thread_call(bus, "MakeThreadHighPriority", tid, DBUS_TYPE_INT32,
                           static_cast<dbus_int32_t>(std::max<int64_t>(nice_level, bus.property("MinNiceLevel"))));
}

}  // namespace

pid_t sound_thread_id() { return static_cast<pid_t>(syscall(SYS_gettid)); }

SoundThreadPriority sound_thread_priority_of(pid_t tid) {
  const int policy = sched_getscheduler(tid);
  // The kernel reports the reset flag together with the policy, so it is masked off before
  // comparing.
  if (policy >= 0 && (policy & ~SCHED_RESET_ON_FORK) == SCHED_FIFO) return SoundThreadPriority::realtime;
  // -1 is also a valid niceness, so only errno tells it from a failure, and it must be cleared
  // first.
  errno = 0;
  const int nice_now = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  return errno == 0 && nice_now < 0 ? SoundThreadPriority::raised : SoundThreadPriority::normal;
}

SoundThreadPriority sound_thread_raise_priority(pid_t tid, int rt_priority, int nice_level) {
  // A thread already on SCHED_FIFO keeps its present priority, even when it differs from
  // `rt_priority`.
  if (sound_thread_priority_of(tid) == SoundThreadPriority::realtime) return SoundThreadPriority::realtime;
  if (fifo_within_limit(tid, rt_priority)) return SoundThreadPriority::realtime;
  SystemBus bus;
  if (bus.connected() && rtkit_realtime(bus, tid, rt_priority)) return SoundThreadPriority::realtime;
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice_level) == 0) return SoundThreadPriority::raised;
  if (bus.connected() && rtkit_nice(bus, tid, nice_level)) return SoundThreadPriority::raised;
  // Can still answer raised, when the thread had a negative niceness before the call.
  return sound_thread_priority_of(tid);
}
