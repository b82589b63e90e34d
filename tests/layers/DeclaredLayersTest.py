# python3 DeclaredLayersTest.py <LayerGuard.py> <the build's layers.json>
#
# The tree's own layers, as the build declares them: each folder sits on the
# folders it uses, so the guard refuses a header of a folder it does not use
# (a detection filter in ui, a dialog in merging), the document is read
# only by the parts of app that drive it, the run's set-up only by the run's
# prologue and the document, the recording's changes only by the document,
# and neither the recording code nor the outputs reach the user through the
# program's shell. Every output of app/outputs (each *Output.cpp there) reads
# no other output's header.

import glob
import importlib.util
import json
import os
import sys

spec = importlib.util.spec_from_file_location("guard", sys.argv[1])
guard = importlib.util.module_from_spec(spec)
spec.loader.exec_module(guard)
with open(sys.argv[2], encoding="utf-8") as f:
    rules = json.load(f)
root = rules["root"]

# source, header it reads, refused
cases = [
    ("ui/Dialog.cpp", "filters/FilterContDigitSpikeDetection.h", True),
    ("ui/Dialog.cpp", "recording/Channel.h", True),
    ("ui/wx/DialogFace.cpp", "common/StatusCodes.h", False),
    ("recording/Channel.cpp", "velloc/Velloc.h", True),
    ("velloc/CodeNames.cpp", "common/StatusCodes.h", True),
    ("filters/Filter.cpp", "engine/LoggingHandler.h", False),
    ("dialogs/DlgConvertToTxtOpts.cpp", "velloc/Velloc.h", False),
    ("dialogs/BatchOptions.cpp", "filters/Filter.h", True),
    ("merging/DlgMerging.cpp", "dialogs/BatchOptions.h", True),
    ("merging/DlgMerging.cpp", "display/Adapter.h", True),
    ("merging/DlgMerging.cpp", "filters/Filter.h", False),
    ("postprocessing/ChannelRows.cpp", "dialogs/BatchOptions.h", True),
    ("postprocessing/ChannelRows.cpp", "display/Adapter.h", False),
    ("app/outputs/TextOutput.cpp", "app/SorvaleDoc.h", True),
    ("app/PipelineConverter.cpp", "app/SorvaleDoc.h", True),
    ("app/OutputFormats.cpp", "app/SorvaleDoc.h", True),
    ("app/drivers/MenuBatch.cpp", "app/SorvaleDoc.h", False),
    ("app/MainFrameCommands.cpp", "app/SorvaleDoc.h", False),
    ("app/SorvaleDocStep.cpp", "app/SorvaleDoc.h", False),
    ("app/wx/MainWindowFace.cpp", "app/SorvaleDoc.h", False),
    ("recording/RecordFile.cpp", "platform/ShellServices.h", True),
    ("recording/RecordFile.cpp", "platform/UserMessage.h", False),
    ("filters/FilterFile.cpp", "platform/ShellServices.h", False),
    ("app/outputs/MatrixOutput.cpp", "platform/ShellServices.h", True),
    ("app/outputs/MatrixOutput.cpp", "platform/PromptKind.h", False),
    ("app/outputs/TextOutput.cpp", "app/RecordingChanges.h", True),
    ("app/SorvaleDocOutputs.cpp", "app/RecordingChanges.h", False),
    ("app/outputs/MatlabOutput.cpp", "app/outputs/RunSetup.h", True),
    ("app/outputs/EngineOutput.cpp", "app/outputs/ConversionRun.h", True),
    ("app/OutputFormats.cpp", "app/outputs/RunSetup.h", True),
    ("app/outputs/ConversionStart.cpp", "app/outputs/RunSetup.h", False),
    ("app/outputs/ConversionRun.cpp", "app/outputs/ConversionRun.h", False),
    ("app/SorvaleDocOpen.cpp", "app/outputs/RunSetup.h", False),
    ("app/drivers/MenuBatch.cpp", "app/outputs/ConversionRun.h", False),
]
outputs = sorted(os.path.basename(path)[:-len(".cpp")]
                 for path in glob.glob(os.path.join(root, "app/outputs/*Output.cpp")))
if len(outputs) < 6:
    print(f"only {outputs} found as outputs in app/outputs")
    sys.exit(1)
for source in outputs:
    for header in outputs:
        cases.append((f"app/outputs/{source}.cpp", f"app/outputs/{header}.h", source != header))

failures = 0
for source, header, refused in cases:
    folder = source.split("/", 1)[0]
    offences = guard.check(rules, folder, os.path.join(root, source), [os.path.join(root, header)])
    if bool(offences) != refused:
        failures += 1
        said = offences[0][1] if offences else "nothing"
        print(f"{source} reading {header}: {'refused' if refused else 'allowed'} expected, the guard said {said}")
sys.exit(1 if failures else 0)
