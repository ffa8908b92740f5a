#pragma once

#include <QList>

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

// For the rest of a scope the test process acts as user nobody (real and effective ids, no
// extra groups), so file permissions apply as they do to an ordinary user; root comes back at
// the end (the saved id stays 0). Inactive when the process is not root.
class AsNobody {
public:
    static constexpr uid_t kUid = 65534;
    static constexpr gid_t kGid = 65534;

    AsNobody() {
        if (::geteuid() != 0)
            return;
        const int n = ::getgroups(0, nullptr);
        m_groups.resize(n > 0 ? n : 0);
        if (n > 0 && ::getgroups(n, m_groups.data()) != n)
            return;
        if (::setgroups(0, nullptr) != 0)
            return;
        if (::setresgid(kGid, kGid, 0) != 0) {
            restoreGroups();
            return;
        }
        if (::setresuid(kUid, kUid, 0) != 0) {
            [[maybe_unused]] const int r = ::setresgid(0, 0, 0);
            restoreGroups();
            return;
        }
        m_active = true;
    }
    ~AsNobody() {
        if (!m_active)
            return;
        [[maybe_unused]] int r = ::setresuid(0, 0, 0);
        r = ::setresgid(0, 0, 0);
        restoreGroups();
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

    bool active() const { return m_active; }

private:
    void restoreGroups() {
        [[maybe_unused]] const int r = ::setgroups(m_groups.size(), m_groups.data());
    }
    QList<gid_t> m_groups;
    bool m_active = false;
};
