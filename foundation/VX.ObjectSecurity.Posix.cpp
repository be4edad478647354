#include "foundation/VX.ObjectSecurity.h"

#include <acl/libacl.h>
#include <atomic>
#include <string>
#include <sys/acl.h>
#include <sys/stat.h>

namespace vx {

namespace {

// Frees the ACL it holds; the acl_* calls that grow an ACL may move it, so they get the field itself.
struct TAclHolder {
    acl_t Acl;
    ~TAclHolder() {
        if (Acl) ::acl_free(Acl);
    }
};

bool GiveFullAccess(acl_entry_t entry) {
    acl_permset_t permissions = nullptr;
    return ::acl_get_permset(entry, &permissions) == 0 && ::acl_clear_perms(permissions) == 0 &&
           ::acl_add_perm(permissions, ACL_READ | ACL_WRITE | ACL_EXECUTE) == 0 &&
           ::acl_set_permset(entry, permissions) == 0;
}

// Owner, owning group and others get full access in the folder's default ACL; named entries stay and
// the mask, where there is one, is worked out again from them (what `setfacl -d -m u::rwx,g::rwx,o::rwx`
// does). A file system without ACLs refuses it, which changes nothing.
void OpenDefaultAcl(const std::string& path) {
    TAclHolder acl{::acl_get_file(path.c_str(), ACL_TYPE_DEFAULT)};
    if (!acl.Acl) return;
    bool hasBase[3] = {false, false, false};
    const acl_tag_t baseTags[3] = {ACL_USER_OBJ, ACL_GROUP_OBJ, ACL_OTHER};
    bool needsMask = false;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl.Acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) != 0) return;
        needsMask = needsMask || tag == ACL_USER || tag == ACL_GROUP || tag == ACL_MASK;
        for (int base = 0; base < 3; ++base)
            if (tag == baseTags[base]) {
                if (!GiveFullAccess(entry)) return;
                hasBase[base] = true;
            }
    }
    for (int base = 0; base < 3; ++base) {
        if (hasBase[base]) continue;
        if (::acl_create_entry(&acl.Acl, &entry) != 0 || ::acl_set_tag_type(entry, baseTags[base]) != 0 ||
            !GiveFullAccess(entry))
            return;
    }
    if (needsMask && ::acl_calc_mask(&acl.Acl) != 0) return;
    ::acl_set_file(path.c_str(), ACL_TYPE_DEFAULT, acl.Acl);
}

std::atomic<TGrantAccessFunc> gReplacement{nullptr};

} // namespace

TGrantAccessFunc SetGrantEveryoneFullAccess(TGrantAccessFunc replacement) {
    return gReplacement.exchange(replacement);
}

bool GrantEveryoneFullAccess(const std::string& path) {
    if (const TGrantAccessFunc replacement = gReplacement.load()) return replacement(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return true;
    const bool folder = S_ISDIR(info.st_mode);
    // As `chmod 777` does, a folder keeps its set-user-ID and set-group-ID bits (a data root shared by
    // a group hands the latter down to the folders made in it).
    ::chmod(path.c_str(), 0777 | (folder ? info.st_mode & (S_ISUID | S_ISGID) : 0));
    // Default ACL entries are what new entries inside a folder inherit; files cannot carry them.
    if (folder) OpenDefaultAcl(path);
    return true;
}

} // namespace vx
