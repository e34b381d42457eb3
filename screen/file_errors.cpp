/*
 * Turns an errno value into one of the program's numbered errors by searching a table for the pair
 * of operation and errno. The operation matters because one errno can mean different things:
 * ENOSPC is error 67 when creating a file but 61 when writing one, and ENOENT is 76 when creating
 * but 53 when deleting. Raising uses the same lookup and hands the result to raise_error, so both
 * entry points agree on the number.
 */
#include "screen/file_errors.h"

#include <cerrno>

#include "screen/errors.h"

namespace {

using Op = SystemOperation;

// One rule of the table: `number` is the answer when both other fields match. The pair is the key,
// so an errno needs a row for each operation that should name it; a row under write_file serves
// close_file as well.
struct Row {
    Op operation;
    int error;
    int number;
};

// Permission denied stands for a write-protected disk or a sharing
// conflict, the disk-media error for a disk that cannot be read, the path
// access error for access refused. close_file fails as write_line does: in
// writing out its buffer, or in close(2), where a network file system
// reports what it could not write back.
constexpr Row table[] = {
    {Op::create_file, ENOENT, error_path_not_found},
    {Op::create_file, ENOTDIR, error_path_not_found},
    {Op::create_file, ELOOP, error_path_not_found},
    {Op::create_file, ENAMETOOLONG, error_bad_file_name},
    {Op::create_file, EINVAL, error_bad_file_name},
    {Op::create_file, EILSEQ, error_bad_file_name},
    {Op::create_file, EACCES, error_path_access},
    {Op::create_file, EPERM, error_path_access},
    {Op::create_file, EISDIR, error_path_access},
    {Op::create_file, ENOSPC, error_too_many_files},
    {Op::create_file, EDQUOT, error_too_many_files},
    {Op::create_file, EMFILE, error_too_many_files},
    {Op::create_file, ENFILE, error_too_many_files},
    {Op::create_file, EROFS, error_permission_denied},
    {Op::create_file, ETXTBSY, error_permission_denied},
    {Op::create_file, EBUSY, error_permission_denied},
    {Op::create_file, ENXIO, error_disk_not_ready},
    {Op::create_file, ENODEV, error_disk_not_ready},
    {Op::create_file, ENOMEDIUM, error_disk_not_ready},
    {Op::create_file, ESTALE, error_disk_not_ready},
    {Op::create_file, EMEDIUMTYPE, error_disk_media},
    {Op::create_file, EUCLEAN, error_disk_media},
    {Op::create_file, EBADMSG, error_disk_media},
    {Op::create_file, EIO, error_device_io},
    {Op::create_file, ENOMEM, error_out_of_memory},

    {Op::write_file, ENOSPC, error_disk_full},
    {Op::write_file, EDQUOT, error_disk_full},
    {Op::write_file, EFBIG, error_disk_full},
    {Op::write_file, EBADF, error_bad_file_number},
    {Op::write_file, EACCES, error_path_access},
    {Op::write_file, EPERM, error_path_access},
    {Op::write_file, EINVAL, error_path_access},
    {Op::write_file, EROFS, error_permission_denied},
    {Op::write_file, ETXTBSY, error_permission_denied},
    {Op::write_file, EAGAIN, error_permission_denied}, // a mandatory lock held by another program
    {Op::write_file, ENXIO, error_disk_not_ready},
    {Op::write_file, ENODEV, error_disk_not_ready},
    {Op::write_file, ENOMEDIUM, error_disk_not_ready},
    {Op::write_file, ESTALE, error_disk_not_ready},
    {Op::write_file, EMEDIUMTYPE, error_disk_media},
    {Op::write_file, EUCLEAN, error_disk_media},
    {Op::write_file, EBADMSG, error_disk_media},
    {Op::write_file, EIO, error_device_io},
    {Op::write_file, ENOMEM, error_out_of_memory},

    {Op::delete_file, ENOENT, error_file_not_found},
    {Op::delete_file, ENOTDIR, error_file_not_found},
    {Op::delete_file, ELOOP, error_file_not_found},
    {Op::delete_file, ENAMETOOLONG, error_bad_file_name},
    {Op::delete_file, EINVAL, error_bad_file_name},
    {Op::delete_file, EILSEQ, error_bad_file_name},
    {Op::delete_file, EACCES, error_path_access},
    {Op::delete_file, EPERM, error_path_access},
    {Op::delete_file, EISDIR, error_path_access},
    {Op::delete_file, EBUSY, error_path_access},
    {Op::delete_file, EROFS, error_permission_denied},
    {Op::delete_file, ENXIO, error_disk_not_ready},
    {Op::delete_file, ENODEV, error_disk_not_ready},
    {Op::delete_file, ENOMEDIUM, error_disk_not_ready},
    {Op::delete_file, ESTALE, error_disk_not_ready},
    {Op::delete_file, EMEDIUMTYPE, error_disk_media},
    {Op::delete_file, EUCLEAN, error_disk_media},
    {Op::delete_file, EBADMSG, error_disk_media},
    {Op::delete_file, EIO, error_device_io},
    {Op::delete_file, ENOMEM, error_out_of_memory},

    {Op::start_command, ENOMEM, error_out_of_memory},
    {Op::start_command, EAGAIN, error_out_of_memory},
};

} // namespace

// `error` is a parameter rather than a read of errno, so a caller can save the value before
// cleanup calls that might overwrite it.
int system_error_number(SystemOperation operation, int error) {
    // close_file has no rows of its own. Without this step every failed close would fall to the
    // default, and a full disk met while closing would be reported as 57 instead of 61.
    if (operation == Op::close_file) operation = Op::write_file;
    // The first matching row wins, so a second row for the same pair would have no effect.
    for (const Row& r : table)
        if (r.operation == operation && r.error == error) return r.number;
    // An errno without a row still gets a number: EEXIST from create_file gives 57, ENOENT from
    // start_command gives 5.
    return operation == Op::start_command ? error_illegal_call : error_device_io;
}

void raise_system_error(SystemOperation operation, int error, const char* where) {
    raise_error(system_error_number(operation, error), where);
}
