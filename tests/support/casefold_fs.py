#!/usr/bin/python3
"""Mounts FOLDER at MOUNTPOINT with names that ignore case, as a Samba share,
FAT, exFAT or ext4 with casefold do: NEW.ASC and new.asc are one file.

    casefold_fs.py FOLDER MOUNTPOINT

Runs in the foreground until the mount point is unmounted. Inode numbers
are the folder's own, so that a file has one identity under every
spelling. When CASEFOLD_FAIL_CLOSE is set, closing a file whose name holds
it fails with ENOSPC, as a share that reports a full quota only then. When
CASEFOLD_SLOW_RENAME is set, a rename onto a name that holds it first
makes the file RENAMING in FOLDER, then takes a second: a test can
interrupt a program in the middle of its renames. When CASEFOLD_WRITE_LIMIT
is set, a write takes at most that many bytes, as a share that writes short
does; at 0 it takes none, as a broken one. CASEFOLD_READ_LIMIT likewise
cuts each read. Either way the kernel hands the short count to the program
as it is (direct I/O), not over its page cache. When CASEFOLD_NO_MODES is
set, a change of mode is refused, as a share that keeps none does. When
CASEFOLD_NO_LINKS is set, a second name is refused, as many shares refuse
it; when CASEFOLD_FAIL_RENAME is set, a rename onto a name that holds it
fails with EIO."""

import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class CaseFolding(Operations):
    def __init__(self, root):
        self.root = root

    def _real(self, path):
        """The backing path, each part matched without regard to case."""
        real = self.root
        for part in [p for p in path.split("/") if p]:
            try:
                names = os.listdir(real)
            except OSError:
                names = []
            match = next((n for n in names if n.lower() == part.lower()), part)
            real = os.path.join(real, match)
        return real

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._real(path)) if fh is None else os.fstat(fh)
        except OSError as error:
            raise FuseOSError(error.errno)
        keys = ("st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size",
                "st_atime", "st_mtime", "st_ctime")
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._real(path))

    def open(self, path, flags):
        return os.open(self._real(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._real(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC,
                       mode)

    def read(self, path, size, offset, fh):
        limit = os.environ.get("CASEFOLD_READ_LIMIT")
        if limit is not None:
            size = min(size, int(limit))
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        limit = os.environ.get("CASEFOLD_WRITE_LIMIT")
        if limit is not None:
            data = data[:int(limit)]
            if not data:
                return 0
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is None:
            os.truncate(self._real(path), length)
        else:
            os.ftruncate(fh, length)

    def flush(self, path, fh):
        failing = os.environ.get("CASEFOLD_FAIL_CLOSE")
        if failing and failing in path:
            raise FuseOSError(errno.ENOSPC)
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0

    def unlink(self, path):
        os.unlink(self._real(path))

    def rename(self, old, new):
        slow = os.environ.get("CASEFOLD_SLOW_RENAME")
        if slow and slow in new:
            open(os.path.join(self.root, "RENAMING"), "w").close()
            time.sleep(1)
        failing = os.environ.get("CASEFOLD_FAIL_RENAME")
        if failing and new.endswith("/" + failing):
            raise FuseOSError(errno.EIO)
        os.rename(self._real(old), self._real(new))

    def link(self, target, source):
        if os.environ.get("CASEFOLD_NO_LINKS") is not None:
            raise FuseOSError(errno.EPERM)
        os.link(self._real(source), self._real(target))

    def chmod(self, path, mode):
        if os.environ.get("CASEFOLD_NO_MODES") is not None:
            raise FuseOSError(errno.EPERM)
        os.chmod(self._real(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._real(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._real(path), times)

    def mkdir(self, path, mode):
        os.mkdir(self._real(path), mode)

    def rmdir(self, path):
        os.rmdir(self._real(path))

    def statfs(self, path):
        st = os.statvfs(self._real(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail",
                "f_ffree", "f_files", "f_flag", "f_frsize", "f_namemax")
        return {key: getattr(st, key) for key in keys}


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    short = any(os.environ.get(name) is not None
                for name in ("CASEFOLD_WRITE_LIMIT", "CASEFOLD_READ_LIMIT"))
    FUSE(CaseFolding(sys.argv[1]), sys.argv[2], foreground=True, use_ino=True,
         nothreads=True, direct_io=short)
