# Sourced by tools/demo.sh and scripts/screenshots.sh.
# qv_write_demo_ini FILE BAUD MODE DATA_FILE UPLOAD_FOLDER DEVICE: a complete configuration for
# COM1 mapped to DEVICE, with every key written (no substitutions, no pacing).
qv_write_demo_ini() {
  cat >"$1" <<INI
[Port Configuration]
Porta=1
BaudRate=$2
Parity=0
DataBits=8
StopBits=1
ControlloFlusso=NESSUNO
[File Configuration]
NomeFile=$4
NomeCartella=$5
Overwrite=0
[Modality]
Modo=$3
[Delay Emulation]
Intercar=0
Record=0
OgniXcar=0
[Terminal Configuration]
Preamble1=-1
Preamble2=-1
Preamble3=-1
Postamble1=-1
Postamble2=-1
Postamble3=-1
[Optional Replacement]
Character1=-1
Substitute1=-1
Character2=-1
Substitute2=-1
Character3=-1
Substitute3=-1
Character4=-1
Substitute4=-1
Character5=-1
Substitute5=-1
[Device Map]
COM1=$6
INI
}
