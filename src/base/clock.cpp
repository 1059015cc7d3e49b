#include "base/clock.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tumbleby {

namespace {

using std::chrono::seconds;

// localtime_r and mktime read the process-wide TZ; named zones change it for a moment, so every
// reading of this module takes this lock.
std::mutex& tz_mutex() {
    static std::mutex mutex;
    return mutex;
}

// The identity of the zone file the C library reads for the current TZ, so that a new zone
// (the user moved to another one, tzdata was updated) is seen by a program that runs for days:
// with TZ set, tzset() reads the file again only when the TZ text changes.
struct ZoneFileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    int64_t mtime_ns = 0;
    int64_t link_mtime_ns = 0;
    ino_t link_inode = 0;
    std::string tz;

    friend bool operator==(const ZoneFileStamp&, const ZoneFileStamp&) = default;
};

ZoneFileStamp current_zone_file() {
    ZoneFileStamp stamp;
    const char* tz = getenv("TZ");
    std::string path;
    if (tz == nullptr) {
        path = "/etc/localtime";
    } else {
        stamp.tz = tz;
        std::string_view name = tz;
        if (!name.empty() && name.front() == ':') name.remove_prefix(1);
        if (name.empty()) return stamp;
        const char* dir = getenv("TZDIR");
        path = name.front() == '/' ? std::string(name)
                                   : std::string(dir ? dir : "/usr/share/zoneinfo") + "/" + std::string(name);
    }
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0) {
        stamp.link_inode = link.st_ino;
        stamp.link_mtime_ns = int64_t{link.st_mtim.tv_sec} * 1'000'000'000 + link.st_mtim.tv_nsec;
    }
    struct stat file {};
    if (stat(path.c_str(), &file) == 0) {
        stamp.exists = true;
        stamp.device = file.st_dev;
        stamp.inode = file.st_ino;
        stamp.mtime_ns = int64_t{file.st_mtim.tv_sec} * 1'000'000'000 + file.st_mtim.tv_nsec;
    }
    return stamp;
}

// What a zone that follows the machine remembers of the zone file (the lock must be held).
struct ZoneFileWatch {
    std::chrono::milliseconds recheck_every{0};
    std::optional<ZoneFileStamp> last;
    std::optional<MonoTime> last_check;
    std::optional<std::string> tz_seen;
};

MonoTime coarse_monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return MonoTime{std::chrono::duration_cast<MonoTime::duration>(seconds{now.tv_sec} +
                                                                   std::chrono::nanoseconds{now.tv_nsec})};
}

// Makes the C library read the zone again when TZ or its file changed since the last look, looking
// at the file at most once per `recheck_every` (a look costs stat calls; tzset() itself stats
// /etc/localtime on every call when TZ is unset). The lock must be held.
void refresh_machine_zone(ZoneFileWatch& watch) {
    const char* tz = getenv("TZ");
    const std::optional<std::string> tz_now = tz ? std::optional<std::string>(tz) : std::nullopt;
    const MonoTime now_time = coarse_monotonic_now();
    if (watch.last_check && watch.tz_seen == tz_now && now_time - *watch.last_check < watch.recheck_every) {
        return;
    }
    watch.last_check = now_time;
    watch.tz_seen = tz_now;
    ZoneFileStamp now = current_zone_file();
    if (watch.last && *watch.last != now && watch.last->tz == now.tz) {
        setenv("TZ", "UTC0", 1);
        tzset();
        if (tz_now) setenv("TZ", tz_now->c_str(), 1);
        else unsetenv("TZ");
    }
    watch.last = std::move(now);
    tzset();
}

// Sets TZ to `name` for the life of the object (the lock must be held), or only refreshes the
// C library's view of the machine's zone when there is no name.
class TzScope {
public:
    TzScope(const std::optional<std::string>& name, ZoneFileWatch& watch) {
        if (!name) {
            refresh_machine_zone(watch);
            return;
        }
        const char* old = getenv("TZ");
        if (old) saved = std::string(old);
        setenv("TZ", name->c_str(), 1);
        changed = true;
        // localtime_r reads TZ only once unless told to look again.
        tzset();
    }
    ~TzScope() {
        if (!changed) return;
        if (saved) setenv("TZ", saved->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    TzScope(const TzScope&) = delete;
    TzScope& operator=(const TzScope&) = delete;

private:
    bool changed = false;
    std::optional<std::string> saved;
};

int64_t floor_seconds(WallTime instant) {
    return std::chrono::floor<seconds>(instant.time_since_epoch()).count();
}

WallTime from_seconds(int64_t s) { return WallTime{seconds{s}}; }

// The lock and the zone must be in place.
LocalTime local_reading(WallTime instant) {
    const int64_t whole = floor_seconds(instant);
    const time_t t = static_cast<time_t>(whole);
    tm parts{};
    LocalTime local;
    if (localtime_r(&t, &parts) == nullptr) {
        static_cast<CivilTime&>(local) = utc_civil(instant);
        local.weekday = weekday_from_days(days_from_civil(local.year, local.month, local.day));
        return local;
    }
    local.year = parts.tm_year + 1900;
    local.month = parts.tm_mon + 1;
    local.day = parts.tm_mday;
    local.hour = parts.tm_hour;
    local.minute = parts.tm_min;
    local.second = std::min(parts.tm_sec, 59);
    local.millisecond = static_cast<int>(
        std::chrono::floor<std::chrono::milliseconds>(instant - from_seconds(whole)).count());
    local.weekday = parts.tm_wday;
    local.utc_offset_seconds = static_cast<int>(parts.tm_gmtoff);
    local.is_dst = parts.tm_isdst > 0;
    return local;
}

int offset_at(int64_t s) { return local_reading(from_seconds(s)).utc_offset_seconds; }

// The candidates for a local reading are "the reading as UTC minus an offset in force nearby".
// Zones change offset at most once within a day on either side, so the offsets a day before and
// a day after are the only ones to try.
LocalResolution resolve(const CivilTime& civil) {
    CivilTime whole = civil;
    whole.millisecond = 0;
    const int64_t as_utc = floor_seconds(from_utc_civil(whole));
    const auto fraction = std::chrono::milliseconds{civil.millisecond};
    const int before = offset_at(as_utc - 86'400);
    const int after = offset_at(as_utc + 86'400);

    std::vector<int64_t> found;
    for (const int offset : {before, after}) {
        const int64_t candidate = as_utc - offset;
        if (offset_at(candidate) == offset &&
            std::find(found.begin(), found.end(), candidate) == found.end()) {
            found.push_back(candidate);
        }
    }
    std::sort(found.begin(), found.end());

    LocalResolution result;
    if (found.size() == 1) {
        result.kind = LocalResolution::Kind::unique;
        result.earlier = result.later = from_seconds(found[0]) + fraction;
    } else if (found.size() == 2) {
        result.kind = LocalResolution::Kind::repeated;
        result.earlier = from_seconds(found[0]) + fraction;
        result.later = from_seconds(found[1]) + fraction;
    } else {
        // In a gap the offset grows: find the first second that reads with the later offset.
        int64_t low = as_utc - after;   // still the old offset
        int64_t high = as_utc - before;  // already the new one
        if (low > high) std::swap(low, high);
        while (high - low > 1) {
            const int64_t mid = low + (high - low) / 2;
            if (offset_at(mid) == before) low = mid;
            else high = mid;
        }
        result.kind = LocalResolution::Kind::skipped;
        result.earlier = result.later = from_seconds(high);
    }
    return result;
}

class CLibraryZone final : public TimeZone {
public:
    CLibraryZone(std::optional<std::string> name, std::chrono::milliseconds recheck_every)
        : name(std::move(name)) {
        watch.recheck_every = recheck_every;
    }

    LocalTime to_local(WallTime instant) const override {
        std::lock_guard lock(tz_mutex());
        TzScope scope(name, watch);
        return local_reading(instant);
    }

    LocalResolution from_local(const CivilTime& civil) const override {
        std::lock_guard lock(tz_mutex());
        TzScope scope(name, watch);
        return resolve(civil);
    }

private:
    std::optional<std::string> name;
    mutable ZoneFileWatch watch;  // guarded by tz_mutex()
};

}  // namespace

std::unique_ptr<TimeZone> system_time_zone(std::chrono::milliseconds recheck_every) {
    return std::make_unique<CLibraryZone>(std::nullopt, recheck_every);
}

std::unique_ptr<TimeZone> named_time_zone(std::string tz_name) {
    return std::make_unique<CLibraryZone>(std::move(tz_name), std::chrono::milliseconds{0});
}

SystemClock::SystemClock() : zone(system_time_zone()) {}

MonoTime SystemClock::monotonic_now() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return MonoTime{std::chrono::duration_cast<MonoTime::duration>(seconds{now.tv_sec} +
                                                                   std::chrono::nanoseconds{now.tv_nsec})};
}

WallTime SystemClock::wall_now() const { return std::chrono::system_clock::now(); }

}  // namespace tumbleby
