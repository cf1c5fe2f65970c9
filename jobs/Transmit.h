#pragma once

#include <QString>

#include "jobs/JobRun.h"

namespace tarvonix {

class ScaleLink;

// The upload job: "products.dat", "products.add" and "text.dat", each that exists, into every
// ticked scale, with a verdict shown per scale.
void UploadJob(JobRun& run);

// The working file the upload sends as scale file `kind`; empty for a kind it does not send.
QString UploadFileName(int kind);

// Results of an uploaded file: 0 every frame acknowledged, 1 a frame refused, 2 no usable reply
// (or a file that cannot be sent: a record cut short, more blocks than the block field holds),
// 3 a frame answered with anything but the acknowledgement.
enum UploadResult {
    UploadAccepted = 0,
    UploadRefused = 1,
    UploadNoReply = 2,
    UploadWrongReply = 3,
};

// The two ways a file goes into a scale, over any link: 1024-byte blocks (files 1 and 5), or one
// products record per frame (file 101). `sends` is how often a frame is sent while its reply
// has fewer than 6 bytes. Every reply that comes must acknowledge its frame; `replyRequired`
// says whether a frame without any reply fails the file (a serial line's texts are not asked).
// `why`, when given, is set to the cause of a result other than UploadAccepted.
int UploadBlocks(JobRun& run,
                 ScaleLink& link,
                 const QString& fileName,
                 quint8 fileNumber,
                 int sends,
                 bool replyRequired,
                 FileOutcome::Cause* why = nullptr);
int UploadRecords(JobRun& run,
                  ScaleLink& link,
                  const QString& fileName,
                  int sends,
                  FileOutcome::Cause* why = nullptr);

}  // namespace tarvonix
