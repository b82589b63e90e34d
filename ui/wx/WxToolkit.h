#pragma once

// Settings of the toolkit that must be made before it starts: lists show
// their scroll bars whenever they have more than fits (not only under the
// pointer), so a report line that runs off the window can be seen to go on;
// the screen's size (GetScreenSize) is the toolkit's primary display's.
void PrepareToolkitStart();
