"""The power-cut guest's parts: Debian's cloud kernel, an initramfs holding busybox, the virtio
modules, the program with its libraries and Qt's offscreen platform, and a fresh ext4 data disk.

The kernel package is fetched once into the cache folder and reused; the initramfs is rebuilt
for each run (it holds the program under test)."""

import os
import re
import shutil
import struct
import subprocess
from pathlib import Path

CACHE = Path(os.environ.get("XDG_CACHE_HOME", Path.home() / ".cache")) / "quorvane" / "powercut"
# Loaded in this order by the guest's init: each needs the ones before it.
MODULES = ["virtio_ring", "virtio", "virtio_pci_modern_dev", "virtio_pci_legacy_dev",
           "virtio_pci", "virtio_blk"]
# Kernel options that spare the emulated CPU work nobody here needs: speculation workarounds,
# crypto self-tests, timer calibration, the PS/2 controller, unused UARTs.
KERNEL_OPTIONS = ("console=ttyS0 quiet panic=-1 mitigations=off nokaslr cryptomgr.notests "
                  "tsc=reliable no_timer_check lpj=4000000 i8042.nopnp i8042.noaux i8042.nokbd "
                  "audit=0 8250.nr_uarts=2 random.trust_cpu=on")
MODULE_SIGNATURE_MARK = b"~Module signature appended~\n"
QT_OFFSCREEN = Path("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqoffscreen.so")
HERE = Path(__file__).resolve().parent


def run(args, **kwargs):
    return subprocess.run(args, check=True, **kwargs)


def kernel_package():
    """The cloud kernel the metapackage currently depends on, e.g. linux-image-6.1.0-58-cloud-amd64."""
    out = run(["apt-cache", "depends", "linux-image-cloud-amd64"], capture_output=True,
              text=True).stdout
    match = re.search(r"Depends: (linux-image-\S+-cloud-amd64)", out)
    if not match:
        raise RuntimeError("apt-cache names no cloud kernel for linux-image-cloud-amd64")
    return match.group(1)


def fetch_kernel():
    """(vmlinuz path, folder of the virtio modules), downloading and unpacking once."""
    package = kernel_package()
    root = CACHE / package
    if not (root / "boot").is_dir():
        CACHE.mkdir(parents=True, exist_ok=True)
        for old in CACHE.glob(package + "_*.deb"):
            old.unlink()
        run(["apt-get", "download", package], cwd=CACHE)
        deb = next(CACHE.glob(package + "_*.deb"))
        staging = root.with_suffix(".partial")
        shutil.rmtree(staging, ignore_errors=True)
        run(["dpkg-deb", "-x", str(deb), str(staging)])
        staging.rename(root)
        deb.unlink()
    vmlinuz = next((root / "boot").glob("vmlinuz-*"))
    modules = next((root / "lib" / "modules").iterdir())
    return vmlinuz, modules


def without_signature(module):
    """The module without its appended signature: checking it costs the emulated CPU seconds per
    boot, and the kernel (which does not insist on signatures) only notes the taint."""
    if not module.endswith(MODULE_SIGNATURE_MARK):
        return module
    # The signature, then 12 bytes of description ending in its big-endian length, then the mark.
    info = module[-len(MODULE_SIGNATURE_MARK) - 12:-len(MODULE_SIGNATURE_MARK)]
    (length,) = struct.unpack(">I", info[8:])
    return module[:-len(MODULE_SIGNATURE_MARK) - 12 - length]


def shared_libraries(binary):
    """Absolute paths of the libraries the dynamic loader gives `binary`, the loader included."""
    out = run(["ldd", str(binary)], capture_output=True, text=True).stdout
    libs = []
    for line in out.splitlines():
        match = re.search(r"(/\S+) \(0x", line)
        if match:
            libs.append(Path(match.group(1)))
    return libs


def copy_at_same_path(path, root):
    """Copies `path` to the same absolute place under `root`, following links to the file."""
    target = root / str(path).lstrip("/")
    target.parent.mkdir(parents=True, exist_ok=True)
    if not target.exists():
        shutil.copy2(os.path.realpath(path), target)


def build_initramfs(out, program, saver, program_ini, modules_dir):
    """An uncompressed newc cpio at `out` (the kernel unpacks it fastest under TCG)."""
    root = out.with_suffix(".root")
    shutil.rmtree(root, ignore_errors=True)
    (root / "bin").mkdir(parents=True)
    shutil.copy2("/bin/busybox", root / "bin" / "busybox")
    shutil.copy2(HERE / "init.sh", root / "init")
    (root / "init").chmod(0o755)
    (root / "lib" / "modules").mkdir(parents=True)
    for name in MODULES:
        found = list(modules_dir.rglob(name + ".ko*"))
        if len(found) != 1:
            raise RuntimeError(f"module {name}: found {found}")
        data = found[0].read_bytes()
        if found[0].suffix == ".xz":
            data = run(["xz", "-dc", str(found[0])], capture_output=True).stdout
        (root / "lib" / "modules" / (name + ".ko")).write_bytes(without_signature(data))
    # A folder of its own outside /usr and /opt: the program there is a copy that keeps its INI
    # beside it, as one under a system prefix would not.
    home = root / "qv"
    home.mkdir(parents=True)
    shutil.copy2(program, home / "quorvane")
    shutil.copy2(saver, home / "qv-inisave")
    (home / "quorvane.INI").write_bytes(program_ini)
    for binary in (program, saver, QT_OFFSCREEN):
        for lib in shared_libraries(binary):
            copy_at_same_path(lib, root)
    copy_at_same_path(QT_OFFSCREEN, root)
    names = run(["find", "."], cwd=root, capture_output=True).stdout
    with open(out, "wb") as f:
        run(["busybox", "cpio", "-o", "-H", "newc"], cwd=root, input=names, stdout=f,
            stderr=subprocess.DEVNULL)
    shutil.rmtree(root)


def make_disk(out, files, size_mb=32):
    """A fresh ext4 image holding `files` (name -> bytes) in its root folder."""
    content = out.with_suffix(".content")
    shutil.rmtree(content, ignore_errors=True)
    content.mkdir(parents=True)
    for name, data in files.items():
        (content / name).write_bytes(data)
    if out.exists():
        out.unlink()
    run(["mkfs.ext4", "-q", "-F", "-d", str(content), str(out), f"{size_mb}M"],
        stdout=subprocess.DEVNULL)
    shutil.rmtree(content)


def read_from_image(image, path):
    """The bytes of `path` on the ext4 image, as the file system (not a mount) holds them;
    None when the file does not exist."""
    result = subprocess.run(["debugfs", "-R", f"cat {path}", str(image)], capture_output=True)
    if result.returncode != 0 or b"File not found" in result.stderr:
        return None
    return result.stdout


def replay_journal(image):
    """e2fsck -fy on the image: replays the journal and repairs; returns its exit code
    (0 clean, 1 errors corrected; 4 and above: errors left)."""
    return subprocess.run(["e2fsck", "-fy", str(image)], capture_output=True).returncode
