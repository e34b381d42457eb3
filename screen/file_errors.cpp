#include "screen/file_errors.h"

#include <cerrno>

#include "screen/errors.h"

namespace {

using Op = SystemOperation;

struct Row {
    Op operation;
    int error;
    int number;
};

// 52 bad file number, 53 file not found, 61 disk full, 64 bad file name,
// 67 too many files, 70 write-protected or a sharing conflict, 71 drive not
// ready, 72 a disk that cannot be read, 75 access refused, 76 path not
// found, 7 out of memory. close_file fails as write_line does: in writing
// out its buffer, or in close(2), where a network file system reports what
// it could not write back.
constexpr Row table[] = {
    {Op::create_file, ENOENT, 76},
    {Op::create_file, ENOTDIR, 76},
    {Op::create_file, ELOOP, 76},
    {Op::create_file, ENAMETOOLONG, 64},
    {Op::create_file, EINVAL, 64},
    {Op::create_file, EILSEQ, 64},
    {Op::create_file, EACCES, 75},
    {Op::create_file, EPERM, 75},
    {Op::create_file, EISDIR, 75},
    {Op::create_file, ENOSPC, 67},
    {Op::create_file, EDQUOT, 67},
    {Op::create_file, EMFILE, 67},
    {Op::create_file, ENFILE, 67},
    {Op::create_file, EROFS, 70},
    {Op::create_file, ETXTBSY, 70},
    {Op::create_file, EBUSY, 70},
    {Op::create_file, ENXIO, 71},
    {Op::create_file, ENODEV, 71},
    {Op::create_file, ENOMEDIUM, 71},
    {Op::create_file, ESTALE, 71},
    {Op::create_file, EMEDIUMTYPE, 72},
    {Op::create_file, EUCLEAN, 72},
    {Op::create_file, EBADMSG, 72},
    {Op::create_file, EIO, 57},
    {Op::create_file, ENOMEM, 7},

    {Op::write_file, ENOSPC, 61},
    {Op::write_file, EDQUOT, 61},
    {Op::write_file, EFBIG, 61},
    {Op::write_file, EBADF, 52},
    {Op::write_file, EACCES, 75},
    {Op::write_file, EPERM, 75},
    {Op::write_file, EINVAL, 75},
    {Op::write_file, EROFS, 70},
    {Op::write_file, ETXTBSY, 70},
    {Op::write_file, EAGAIN, 70}, // a mandatory lock held by another program
    {Op::write_file, ENXIO, 71},
    {Op::write_file, ENODEV, 71},
    {Op::write_file, ENOMEDIUM, 71},
    {Op::write_file, ESTALE, 71},
    {Op::write_file, EMEDIUMTYPE, 72},
    {Op::write_file, EUCLEAN, 72},
    {Op::write_file, EBADMSG, 72},
    {Op::write_file, EIO, 57},
    {Op::write_file, ENOMEM, 7},

    {Op::delete_file, ENOENT, 53},
    {Op::delete_file, ENOTDIR, 53},
    {Op::delete_file, ELOOP, 53},
    {Op::delete_file, ENAMETOOLONG, 64},
    {Op::delete_file, EINVAL, 64},
    {Op::delete_file, EILSEQ, 64},
    {Op::delete_file, EACCES, 75},
    {Op::delete_file, EPERM, 75},
    {Op::delete_file, EISDIR, 75},
    {Op::delete_file, EBUSY, 75},
    {Op::delete_file, EROFS, 70},
    {Op::delete_file, ENXIO, 71},
    {Op::delete_file, ENODEV, 71},
    {Op::delete_file, ENOMEDIUM, 71},
    {Op::delete_file, ESTALE, 71},
    {Op::delete_file, EMEDIUMTYPE, 72},
    {Op::delete_file, EUCLEAN, 72},
    {Op::delete_file, EBADMSG, 72},
    {Op::delete_file, EIO, 57},
    {Op::delete_file, ENOMEM, 7},

    {Op::start_command, ENOMEM, 7},
    {Op::start_command, EAGAIN, 7},
};

} // namespace

int system_error_number(SystemOperation operation, int error) {
    if (operation == Op::close_file) operation = Op::write_file;
    for (const Row& r : table)
        if (r.operation == operation && r.error == error) return r.number;
    return operation == Op::start_command ? error_illegal_call : 57;
}

void raise_system_error(SystemOperation operation, int error, const char* where) {
    raise_error(system_error_number(operation, error), where);
}
